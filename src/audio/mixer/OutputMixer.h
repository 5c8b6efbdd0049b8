// OutputMixer.h: sums every playing sound into planar float output, under the mixer lock. The
// mixer does not own its sounds: a sound adds itself when made and removes itself when destroyed.
#pragma once
#include <audio/threads/RCriticalSection.h>
#include <core/strings/STLString.h>
#include <atomic>
#include <cstdint>
#include <vector>

namespace ORVO {

class Sound;

class OutputMixer {
	std::atomic<float> mVolume{1.0f};  ///< master volume, within [0, 1]
	RCriticalSection mLock;            ///< guards the list, the scratch and every sound's play position
	std::vector<Sound*> mSounds;       ///< no duplicates, in the order they were added
	std::vector<float> mScratch;       ///< one pull's planar frames

public:
	/// Clamps to [0, 1]; NaN gives 0.
	void setVolume(float volume);
	float volume() const { return mVolume.load(std::memory_order_relaxed); }

	/// Appends the sound unless it is listed already.
	void addSound(Sound* sound);
	/// Removes the sound; once this returns the render thread never pulls it again.
	void removeSound(Sound* sound);
	size_t soundCount();
	/// The first sound whose source holds the whole file in memory and was decoded from the
	/// file of this identity (VirtualFileSystem::GetFileIdentity), or null. An empty identity
	/// matches nothing.
	Sound* findInMemorySound(const STLString& identity);

	/// Room for frames × channels scratch floats, so renders of that size never allocate.
	void sizeScratch(uint32_t frames, uint32_t channels);
	/// Render thread: out (channels × frames floats, planar: channel c at c × frames) becomes
	/// the sum of every playing sound times its volume. A sound whose source has finished is
	/// stopped and rewound. The master volume is not applied here.
	void mixInto(uint32_t channels, float* out, uint32_t frames);

	/// The mixer lock, which sound controls also take.
	RCriticalSection& lock() { return mLock; }
};

} // namespace ORVO

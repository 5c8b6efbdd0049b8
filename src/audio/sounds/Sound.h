// Sound.h: one playable sound: a play state, a volume, a play position and loop settings over a
// source that sounds of the same file share when it is held in memory. The main thread makes,
// controls and destroys sounds; the render thread mixes them.
#pragma once
#include <audio/sources/PlayPosition.h>
#include <audio/sources/SoundInfo.h>
#include <core/strings/STLString.h>
#include <atomic>
#include <memory>
#include <string>

namespace ORVO {

class BufferedAudioSource;
class OutputMixer;

class Sound {
	friend class OutputMixer;

public:
	/// Play states.
	enum : int {
		STOPPED = 0,
		PLAYING = 1,
		PAUSED = 2,
	};

private:
	OutputMixer& mMixer;
	std::atomic<float> mVolume{1.0f};    ///< within [0, 1]
	PlayPosition mPosition;              ///< guarded by the mixer lock
	std::string mPath;                   ///< empty for sounds made from samples
	/// The file the source was decoded from, as VirtualFileSystem::GetFileIdentity gave it
	/// before the decoding; empty for streams and samples, which are never shared.
	STLString mIdentity;
	std::shared_ptr<BufferedAudioSource> mSource;
	std::atomic<int> mState{STOPPED};

	Sound(OutputMixer& mixer, std::string path, STLString identity, std::shared_ptr<BufferedAudioSource> source);
	~Sound();
	/// Adds the new sound to the mixer.
	static Sound* Register(OutputMixer& mixer, std::string path, STLString identity,
	                       std::shared_ptr<BufferedAudioSource> source);
	/// These need the mixer lock held.
	void stopLocked();
	void setPositionLocked(double seconds);

public:
	/// A sound of the file at path, decoded whole (inMemory) or streamed. A file already held
	/// in memory by another sound is shared instead of decoded again, while it is still the
	/// same file: the same archive entry of the same mount, or a plain file of the same path,
	/// size and modification time (a rewritten or remounted file decodes anew). Null without an engine
	/// or when the file cannot be opened (messages on the standard error stream).
	static Sound* create(const char* path, bool inMemory);
	/// A sound over info.mChannels × info.mFrames interleaved samples: copied when copy is set,
	/// otherwise read in place, kept alive by keepAlive (or by the caller). Null without an engine.
	static Sound* createFromSamples(const SoundInfo& info, float* samples, bool copy,
	                                std::shared_ptr<const void> keepAlive = nullptr);
	/// A sound over a source its maker feeds as it plays (a movie's sound), stopped. Null
	/// without an engine or a source.
	static Sound* createFromSource(std::shared_ptr<BufferedAudioSource> source);
	/// Decodes the whole file into a new float array (free it with delete[]) and fills info.
	/// Files are converted to the engine's rate; only Ogg Vorbis decodes without an engine,
	/// at its own rate.
	static bool decode(const char* path, SoundInfo& info, float** samples);
	/// Stops the sound, removes it from the mixer and releases its source. Null does nothing.
	static void destroy(Sound* sound);

	/// Stopped or paused: plays on from the position. Playing: restarts from 0.
	void play();
	/// Playing becomes paused; other states stay.
	void pause();
	/// Stops and rewinds to 0.
	void stop();
	bool isPlaying() const { return mState.load() == PLAYING; }
	bool isPaused() const { return mState.load() == PAUSED; }
	int state() const { return mState.load(); }

	/// Clamped to [0, 1]; NaN gives 0.
	void setVolume(float volume);
	float getVolume() const { return mVolume.load(std::memory_order_relaxed); }
	void setLooping(bool looping);
	bool isLooping();
	/// Seconds, each clamped to [0, length]: start < end stores both, start = end clears both
	/// (loop over the whole sound), start > end changes nothing.
	void setLoopPoints(double start, double end);
	void getLoopPoints(double& start, double& end);
	/// Seconds, clamped to [0, length]; a streamed source seeks there.
	void setPosition(double seconds);
	double getPosition();
	/// Bits, channels, sample rate and length from the source (frames stay 0).
	void getInfo(SoundInfo& info);

	const std::string& path() const { return mPath; }
	BufferedAudioSource* source() const { return mSource.get(); }
};

} // namespace ORVO

// OutputMixer.cpp: the mixing loop. Each sound is pulled in as few calls as its source allows;
// a pull of 0 frames means the sound has finished, a pull of -1 that a stream is waiting for
// its refill (silence for the rest of this buffer).
#include <audio/mixer/OutputMixer.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace ORVO {

void OutputMixer::setVolume(float volume) {
	if (!(volume > 0.0f)) volume = 0.0f;
	if (volume > 1.0f) volume = 1.0f;
	mVolume.store(volume, std::memory_order_relaxed);
}

void OutputMixer::addSound(Sound* sound) {
	RLockGuard guard(mLock);
	if (std::find(mSounds.begin(), mSounds.end(), sound) == mSounds.end()) mSounds.push_back(sound);
}

void OutputMixer::removeSound(Sound* sound) {
	RLockGuard guard(mLock);
	auto found = std::find(mSounds.begin(), mSounds.end(), sound);
	if (found != mSounds.end()) mSounds.erase(found);
}

size_t OutputMixer::soundCount() {
	RLockGuard guard(mLock);
	return mSounds.size();
}

Sound* OutputMixer::findInMemorySound(const STLString& identity) {
	if (identity.empty()) return nullptr;
	RLockGuard guard(mLock);
	for (Sound* sound : mSounds) {
		BufferedAudioSource* source = sound->source();
		if (sound->mIdentity == identity && source && source->isInMemory()) return sound;
	}
	return nullptr;
}

void OutputMixer::sizeScratch(uint32_t frames, uint32_t channels) {
	RLockGuard guard(mLock);
	size_t size = (size_t)frames * channels;
	if (mScratch.size() < size) mScratch.resize(size);
}

void OutputMixer::mixInto(uint32_t channels, float* out, uint32_t frames) {
	RLockGuard guard(mLock);
	size_t total = (size_t)channels * frames;
	memset(out, 0, total * sizeof(float));
	if (total == 0) return;
	// Only a render larger than any before allocates.
	if (mScratch.size() < total) mScratch.resize(total);
	float* scratch = mScratch.data();

	for (Sound* sound : mSounds) {
		if (sound->mState.load(std::memory_order_relaxed) != Sound::PLAYING) continue;
		BufferedAudioSource* source = sound->mSource.get();
		if (!source) continue;
		float volume = sound->mVolume.load(std::memory_order_relaxed);
		uint32_t done = 0;
		int64_t n = 0;
		while (done < frames) {
			n = source->pullFrames(scratch, channels, frames - done, sound->mPosition);
			if (n <= 0) break;
			for (uint32_t c = 0; c < channels; ++c) {
				float* dst = out + (size_t)c * frames + done;
				const float* src = scratch + (size_t)c * n;
				for (int64_t k = 0; k < n; ++k) dst[k] += src[k] * volume;
			}
			done += (uint32_t)n;
		}
		if (n == 0) sound->stopLocked();
	}
}

} // namespace ORVO

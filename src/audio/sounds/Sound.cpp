// Sound.cpp: making sounds from files and samples, decoding whole files, and the controls.
// Controls take the mixer lock, so a change never lands in the middle of a render's pull and
// the render thread sees it at its next buffer.
#include <audio/sounds/Sound.h>
#include <audio/engine/AudioEngine.h>
#include <audio/mixer/OutputMixer.h>
#include <audio/sources/ArraySampleSource.h>
#include <audio/sources/SystemDecoderSource.h>
#include <audio/sources/VorbisStreamSource.h>
#include <core/files/VirtualFileSystem.h>
#include <algorithm>
#include <cstring>

namespace ORVO {

namespace {

/// The decoder a path asks for: ".ogg" anywhere in it (case-sensitive) means Ogg Vorbis.
std::shared_ptr<BufferedAudioSource> NewSourceFor(const char* path) {
	if (strstr(path, ".ogg")) return std::make_shared<VorbisStreamSource>();
	return std::make_shared<SystemDecoderSource>();
}

} // namespace

Sound::Sound(OutputMixer& mixer, std::string path, STLString identity, std::shared_ptr<BufferedAudioSource> source)
	: mMixer(mixer), mPath(std::move(path)), mIdentity(std::move(identity)), mSource(std::move(source)) {}

Sound::~Sound() {}

Sound* Sound::Register(OutputMixer& mixer, std::string path, STLString identity,
                       std::shared_ptr<BufferedAudioSource> source) {
	Sound* sound = new Sound(mixer, std::move(path), std::move(identity), std::move(source));
	mixer.addSound(sound);
	return sound;
}

Sound* Sound::create(const char* path, bool inMemory) {
	AudioEngine* engine = AudioEngine::get();
	if (!engine || !path) return nullptr;
	OutputMixer& mixer = engine->system().mixer();

	// Taken before decoding: a file rewritten meanwhile is known by its older identity, so the
	// next load of it decodes again rather than share what may be the older bytes.
	STLString identity = inMemory ? VirtualFileSystem::Get().GetFileIdentity(path) : STLString();
	std::shared_ptr<BufferedAudioSource> source;
	Sound* shared = mixer.findInMemorySound(identity);
	// Sounds are made and destroyed on the main thread only, so the shared sound stays.
	if (shared) source = shared->mSource;
	else source = NewSourceFor(path);
	if (!source->openBuffers(path, inMemory)) return nullptr;
	return Register(mixer, path, std::move(identity), std::move(source));
}

Sound* Sound::createFromSamples(const SoundInfo& info, float* samples, bool copy, std::shared_ptr<const void> keepAlive) {
	AudioEngine* engine = AudioEngine::get();
	if (!engine) return nullptr;
	auto source = std::make_shared<ArraySampleSource>(info, samples, copy, std::move(keepAlive));
	return Register(engine->system().mixer(), std::string(), STLString(), std::move(source));
}

Sound* Sound::createFromSource(std::shared_ptr<BufferedAudioSource> source) {
	AudioEngine* engine = AudioEngine::get();
	if (!engine || !source) return nullptr;
	return Register(engine->system().mixer(), std::string(), STLString(), std::move(source));
}

bool Sound::decode(const char* path, SoundInfo& info, float** samples) {
	if (!path || !samples) return false;
	std::shared_ptr<BufferedAudioSource> source = NewSourceFor(path);
	if (!source->openBuffers(path, true)) return false;

	std::vector<float> stored;
	source->copyStored(stored);
	uint32_t channels = source->channelCount();
	double rate = source->frameRate();
	float* copy = new float[stored.empty() ? 1 : stored.size()];
	if (!stored.empty()) memcpy(copy, stored.data(), stored.size() * sizeof(float));
	*samples = copy;

	info.mBitsPerSample = 32;
	info.mChannels = channels;
	info.mSampleRate = rate;
	info.mFrames = channels ? (uint32_t)(stored.size() / channels) : 0;
	info.mLength = channels && rate > 0.0 ? (double)stored.size() / channels / rate : 0.0;
	return true;
}

void Sound::destroy(Sound* sound) {
	if (!sound) return;
	OutputMixer& mixer = sound->mMixer;
	{
		RLockGuard guard(mixer.lock());
		sound->stopLocked();
	}
	mixer.removeSound(sound);
	// Releasing the last holder of a stream unregisters it from the streaming thread, which
	// takes no mixer lock.
	delete sound;
}

//----------------------------------------------------------------//
// Controls

void Sound::play() {
	RLockGuard guard(mMixer.lock());
	// A playing sound starts over; a stream seeks back to its start too.
	if (mState.load() == PLAYING) setPositionLocked(0.0);
	else mState.store(PLAYING);
}

void Sound::pause() {
	RLockGuard guard(mMixer.lock());
	if (mState.load() == PLAYING) mState.store(PAUSED);
}

void Sound::stop() {
	RLockGuard guard(mMixer.lock());
	stopLocked();
}

void Sound::stopLocked() {
	mState.store(STOPPED);
	setPositionLocked(0.0);
}

void Sound::setVolume(float volume) {
	if (!(volume > 0.0f)) volume = 0.0f;
	if (volume > 1.0f) volume = 1.0f;
	mVolume.store(volume, std::memory_order_relaxed);
}

void Sound::setLooping(bool looping) {
	RLockGuard guard(mMixer.lock());
	mPosition.mLooping = looping;
	if (mSource) mSource->setStreamLoop(mPosition, mPosition.mFrame);
}

bool Sound::isLooping() {
	RLockGuard guard(mMixer.lock());
	return mPosition.mLooping;
}

void Sound::setLoopPoints(double start, double end) {
	double length = mSource ? mSource->durationSeconds() : 0.0;
	auto clamp = [length](double t) { return !(t > 0.0) ? 0.0 : (t > length ? length : t); };
	double s = clamp(start);
	double e = clamp(end);
	RLockGuard guard(mMixer.lock());
	if (s < e) {
		mPosition.mLoopStart = s;
		mPosition.mLoopEnd = e;
	} else if (s == e) {
		mPosition.mLoopStart = 0.0;
		mPosition.mLoopEnd = 0.0;
	}
	if (mSource) mSource->setStreamLoop(mPosition, mPosition.mFrame);
}

void Sound::getLoopPoints(double& start, double& end) {
	RLockGuard guard(mMixer.lock());
	start = mPosition.mLoopStart;
	end = mPosition.mLoopEnd;
}

void Sound::setPosition(double seconds) {
	RLockGuard guard(mMixer.lock());
	setPositionLocked(seconds);
}

void Sound::setPositionLocked(double seconds) {
	if (!mSource) return;
	double t = seconds > 0.0 ? seconds : 0.0;  // NaN gives 0
	double length = mSource->durationSeconds();
	if (t > length) t = length;
	double rate = mSource->frameRate();
	mPosition.mFrame = rate > 0.0 ? (uint64_t)std::min(t * rate, 9.2e18) : 0;
	// Lock order: mixer lock, then the source's.
	mSource->seekFrame(t);
}

double Sound::getPosition() {
	double rate = mSource ? mSource->frameRate() : 0.0;
	RLockGuard guard(mMixer.lock());
	return rate > 0.0 ? (double)mPosition.mFrame / rate : 0.0;
}

void Sound::getInfo(SoundInfo& info) {
	if (!mSource) return;
	info.mBitsPerSample = mSource->sampleBits();
	info.mChannels = mSource->channelCount();
	info.mSampleRate = mSource->frameRate();
	info.mLength = mSource->durationSeconds();
}

} // namespace ORVO

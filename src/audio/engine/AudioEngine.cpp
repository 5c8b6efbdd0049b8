// AudioEngine.cpp: making the one engine. Creation is serialised, so two threads asking at
// once still make a single engine.
#include <audio/engine/AudioEngine.h>
#include <audio/output/NullSystemData.h>
#include <audio/output/SDLSystemData.h>
#include <atomic>
#include <mutex>

namespace ORVO {

namespace {

// Atomic because get() reads it without the mutex; it goes from null to the engine once and is not
// reset.
std::atomic<AudioEngine*> sEngine{nullptr};
std::mutex sCreateMutex;

} // namespace

// Callers hold sCreateMutex and have found sEngine null; neither is checked here, and a second
// call would replace the engine.
AudioEngine* AudioEngine::Install(SystemData* system) {
	AudioEngine* engine = new AudioEngine(system);
	sEngine.store(engine);
	// Must precede start(), after which a device's audio thread may already be rendering through
	// the mixer.
	system->mixer().sizeScratch(system->framesPerBuffer(), system->channelsPerFrame());
	system->start();
	return engine;
}

AudioEngine* AudioEngine::create(uint32_t sampleRate, uint32_t framesPerBuffer, uint32_t options) {
	std::lock_guard<std::mutex> lock(sCreateMutex);
	if (AudioEngine* engine = sEngine.load()) return engine;
	return Install(new SDLSystemData(sampleRate, framesPerBuffer, options));
}

AudioEngine* AudioEngine::createOffline(uint32_t sampleRate, uint32_t framesPerBuffer) {
	std::lock_guard<std::mutex> lock(sCreateMutex);
	// After create() this is the SDL-backed engine, not an offline one.
	if (AudioEngine* engine = sEngine.load()) return engine;
	return Install(new NullSystemData(sampleRate, framesPerBuffer));
}

AudioEngine* AudioEngine::get() {
	return sEngine.load();
}

} // namespace ORVO

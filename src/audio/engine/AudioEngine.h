// AudioEngine.h: the process-wide audio engine: made by the first create, never destroyed. It
// holds the output side (SystemData) with its mixer. Every engine context talks to this one.
#pragma once
#include <audio/engine/SystemData.h>
#include <cstdint>

namespace ORVO {

class AudioEngine {
	SystemData* mSystem;  ///< owned, never freed

	explicit AudioEngine(SystemData* system) : mSystem(system) {}
	/// Stores the engine made around system, sizes the mixer scratch and starts the output.
	static AudioEngine* Install(SystemData* system);

public:
	/// Options bit: a session that records as well as plays (the microphone sampler).
	static constexpr uint32_t RECORDABLE = 0x100;

	/// The first call builds the engine on the SDL audio device and returns it; later calls
	/// return that engine and ignore their arguments. A device that cannot open leaves a
	/// silent engine (one line on the standard error stream says why).
	static AudioEngine* create(uint32_t sampleRate, uint32_t framesPerBuffer, uint32_t options);
	/// The same without any device: nothing renders unless the caller calls the render step
	/// (system().renderOutput). For tests and offline rendering.
	static AudioEngine* createOffline(uint32_t sampleRate, uint32_t framesPerBuffer);
	/// The engine, or null before the first create.
	static AudioEngine* get();

	uint32_t sampleRate() const { return mSystem->sampleRate(); }
	/// Accepts a rate and changes nothing: the rate is fixed when the engine is made.
	void setSampleRate(uint32_t rate) {}
	/// Master volume, clamped to [0, 1].
	void setVolume(float volume) { mSystem->mixer().setVolume(volume); }
	float volume() const { return mSystem->mixer().volume(); }
	SystemData& system() { return *mSystem; }
};

} // namespace ORVO

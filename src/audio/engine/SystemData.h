// SystemData.h: the engine's output side behind a base class: the mixer, the output rate and
// the render step that turns mixed floats into 16-bit interleaved stereo through the soft clip.
// Backends (an SDL device, or none) decide who calls the render step.
#pragma once
#include <audio/mixer/OutputMixer.h>
#include <cstdint>
#include <vector>

namespace ORVO {

class Sound;

class SystemData {
protected:
	OutputMixer mMixer;
	uint32_t mSampleRate;
	uint32_t mOptions;
	std::vector<float> mFloatOut;  ///< planar mixed frames; sized on the first render

public:
	SystemData(uint32_t sampleRate, uint32_t options) : mSampleRate(sampleRate), mOptions(options) {}
	virtual ~SystemData() = default;

	/// Frames the output asks for per render.
	virtual uint32_t framesPerBuffer() = 0;
	/// Channels of the output format: always 2.
	virtual uint32_t channelsPerFrame() { return 2; }
	/// Starts the output, once the mixer is ready. The base has nothing to start.
	virtual void start() {}

	OutputMixer& mixer() { return mMixer; }
	uint32_t sampleRate() const { return mSampleRate; }
	uint32_t options() const { return mOptions; }
	/// A sound decoded whole from the file of this identity, for sharing; or null.
	Sound* getInMemorySound(const STLString& identity) { return mMixer.findInMemorySound(identity); }

	/// The render step: mixes frames and writes them to out as frames × channels interleaved
	/// signed 16-bit samples, the master volume and the soft clip applied. A backend's device
	/// calls it from its audio thread; tests call it directly on a buffer.
	void renderOutput(int16_t* out, uint32_t frames, uint32_t channels = 2);

	/// One sample through the arctangent soft clip: atan(2|x|) × sign(x) × 20870.7, toward
	/// zero, held within ±32767. NaN gives 0.
	static int16_t SoftClip(float x);
};

} // namespace ORVO

// RateConverter.h: turns a decoder's frames at the file's rate into frames at the engine's
// output rate with libsamplerate. Both decoders use it, so every sound plays at its true speed.
#pragma once
#include <samplerate.h>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORVO {

class RateConverter {
public:
	/// Decodes up to frames interleaved file frames into out; the frames decoded, 0 at the end.
	using Input = int64_t (*)(void* owner, float* out, uint32_t frames);

	/// libsamplerate's error number for a ratio outside [1/256, 256] (its header keeps the list
	/// private); also reported when there is no output rate to convert to.
	static constexpr int BAD_RATIO_ERROR = 6;

	RateConverter() = default;
	RateConverter(const RateConverter&) = delete;
	RateConverter& operator=(const RateConverter&) = delete;
	~RateConverter() { close(); }

	/// Prepares to convert from fileRate to outputRate; owner is handed to input and must
	/// outlive the converter's use. Equal rates need no converter (active() stays false).
	/// False with libsamplerate's error number in error when the rates cannot be converted.
	bool open(double fileRate, double outputRate, uint32_t channels, Input input, void* owner, int& error);
	/// Frees the converter and its scratch.
	void close();
	/// True when frames pass through libsamplerate.
	bool active() const { return mState != nullptr; }
	/// Output rate ÷ file rate (1 when the rates are equal).
	double ratio() const { return mRatio; }

	/// Up to frames output-rate frames into out; without a converter, the input's own frames.
	int64_t read(float* out, uint32_t frames);
	/// Forgets buffered input and filter history (after the decoder seeks).
	void reset();

private:
	/// libsamplerate's input hook: the next chunk of file frames.
	static long ConverterInput(void* self, float** data);

	SRC_STATE* mState = nullptr;
	double mRatio = 1.0;
	uint32_t mChannels = 0;
	Input mInput = nullptr;
	void* mOwner = nullptr;      ///< the decoder that input reads for; not owned
	std::vector<float> mScratch;  ///< file frames handed to libsamplerate
};

} // namespace ORVO

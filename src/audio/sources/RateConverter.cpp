// RateConverter.cpp: libsamplerate in callback mode, pulling file frames in fixed chunks.
#include <audio/sources/RateConverter.h>

namespace ORVO {

namespace {

/// File frames decoded per converter input call.
constexpr uint32_t INPUT_CHUNK = 4096;

} // namespace

bool RateConverter::open(double fileRate, double outputRate, uint32_t channels, Input input, void* owner, int& error) {
	close();
	mInput = input;
	mOwner = owner;
	mChannels = channels;
	mRatio = 1.0;
	if (outputRate == fileRate) return true;
	double ratio = fileRate > 0.0 ? outputRate / fileRate : 0.0;
	error = BAD_RATIO_ERROR;
	if (outputRate >= 1.0 && src_is_valid_ratio(ratio)) {
		mState = src_callback_new(ConverterInput, SRC_SINC_FASTEST, (int)channels, &error, this);
	}
	if (!mState) return false;
	mRatio = ratio;
	return true;
}

void RateConverter::close() {
	if (mState) mState = src_delete(mState);
	mRatio = 1.0;
	std::vector<float>().swap(mScratch);
}

long RateConverter::ConverterInput(void* data, float** frames) {
	// Runs inside src_callback_read, on the thread that called read.
	RateConverter* self = (RateConverter*)data;
	size_t need = (size_t)INPUT_CHUNK * self->mChannels;
	if (self->mScratch.size() < need) self->mScratch.resize(need);
	*frames = self->mScratch.data();
	int64_t n = self->mInput(self->mOwner, self->mScratch.data(), INPUT_CHUNK);
	return n > 0 ? (long)n : 0;
}

int64_t RateConverter::read(float* out, uint32_t frames) {
	if (!mState) return mInput ? mInput(mOwner, out, frames) : 0;
	return (int64_t)src_callback_read(mState, mRatio, (long)frames, out);
}

void RateConverter::reset() {
	if (mState) src_reset(mState);
}

} // namespace ORVO

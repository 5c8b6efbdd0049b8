// SystemData.cpp: the render step. The soft clip is linear near 0 (slope 2 × 20870.7) and
// flattens towards 20870.7 × π / 2, so sums above 1.0 bend instead of wrapping or cutting.
#include <audio/engine/SystemData.h>
#include <cmath>

namespace ORVO {

namespace {

constexpr float CLIP_SCALE = 20870.7f;

} // namespace

int16_t SystemData::SoftClip(float x) {
	if (std::isnan(x)) return 0;
	float s = std::atan(2.0f * std::fabs(x)) * CLIP_SCALE;
	if (s > 32767.0f) s = 32767.0f;
	// The sign bit decides, so -0.0 counts as negative and still yields 0.
	if (std::signbit(x)) s = -s;
	return (int16_t)s;
}

void SystemData::renderOutput(int16_t* out, uint32_t frames, uint32_t channels) {
	size_t total = (size_t)frames * channels;
	// Only a render larger than any before allocates.
	if (mFloatOut.size() < total) mFloatOut.resize(total);
	float* mixed = mFloatOut.data();
	mMixer.mixInto(channels, mixed, frames);

	float volume = mMixer.volume();
	for (uint32_t i = 0; i < frames; ++i) {
		for (uint32_t c = 0; c < channels; ++c) {
			*out++ = SoftClip(volume * mixed[(size_t)c * frames + i]);
		}
	}
}

} // namespace ORVO

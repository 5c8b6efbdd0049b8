// USColorVec.cpp: conversions between float colours and packed working values.
#include <core/math/USColorVec.h>

void USColorVec::SetRGBA(uint32_t rgba) {
	mR = (float)(rgba & 0xFF) / 255.0f;
	mG = (float)((rgba >> 8) & 0xFF) / 255.0f;
	mB = (float)((rgba >> 16) & 0xFF) / 255.0f;
	mA = (float)((rgba >> 24) & 0xFF) / 255.0f;
}

// The component clamped to [0, 1] (NaN gives 0), times 255, truncated towards zero. A
// colour pushed past 1 (added colours are not clamped) stays at full intensity instead of
// wrapping round to a dark byte.
static uint32_t ToByte(float c) {
	if (!(c > 0.0f)) return 0;
	if (c >= 1.0f) return 255;
	return (uint32_t)(c * 255.0f);
}

uint32_t USColorVec::PackRGBA() const {
	return ToByte(mR) | (ToByte(mG) << 8) | (ToByte(mB) << 16) | (ToByte(mA) << 24);
}

void USColorVec::Lerp(const USColorVec& from, const USColorVec& to, float t) {
	mR = from.mR + (to.mR - from.mR) * t;
	mG = from.mG + (to.mG - from.mG) * t;
	mB = from.mB + (to.mB - from.mB) * t;
	mA = from.mA + (to.mA - from.mA) * t;
}

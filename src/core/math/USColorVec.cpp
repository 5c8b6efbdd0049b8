// USColorVec.cpp: conversions between float colours and packed working values.
#include <core/math/USColorVec.h>

void USColorVec::SetRGBA(uint32_t rgba) {
	mR = (float)(rgba & 0xFF) / 255.0f;
	mG = (float)((rgba >> 8) & 0xFF) / 255.0f;
	mB = (float)((rgba >> 16) & 0xFF) / 255.0f;
	mA = (float)((rgba >> 24) & 0xFF) / 255.0f;
}

// component * 255 truncated towards zero, kept to its low byte. Values that do not fit an
// int32 (or NaN) would make the float-to-integer conversion undefined; they give 0.
static uint32_t ToByte(float c) {
	float v = c * 255.0f;
	if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
	return (uint32_t)(int32_t)v & 0xFF;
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

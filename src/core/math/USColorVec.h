// USColorVec.h: a floating-point colour, stored red, green, blue, alpha, nominally in
// [0, 1]; colour nodes, props and text carry it.
#pragma once
#include <cstdint>

class USColorVec {
public:
	float mR;
	float mG;
	float mB;
	float mA;

	USColorVec() {}  // leaves the components unset
	USColorVec(float r, float g, float b, float a) : mR(r), mG(g), mB(b), mA(a) {}

	void Set(float r, float g, float b, float a) { mR = r; mG = g; mB = b; mA = a; }
	/// From a working RGBA8888 value (red in bits 0-7 ... alpha in 24-31): each byte / 255.
	void SetRGBA(uint32_t rgba);
	/// To a working RGBA8888 value: each component clamped to [0, 1] (NaN as 0), * 255,
	/// truncated.
	uint32_t PackRGBA() const;

	void AddComponents(const USColorVec& o) { mR += o.mR; mG += o.mG; mB += o.mB; mA += o.mA; }
	void MultiplyComponents(const USColorVec& o) { mR *= o.mR; mG *= o.mG; mB *= o.mB; mA *= o.mA; }
	/// from + (to - from) * t, per component.
	void Lerp(const USColorVec& from, const USColorVec& to, float t);
};

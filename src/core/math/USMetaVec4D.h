// USMetaVec4D.h: a homogeneous point for the 4x4 matrix, stored x, y, z, w.
#pragma once

template <typename TYPE>
class USMetaVec4D {
public:
	TYPE mX;
	TYPE mY;
	TYPE mZ;
	TYPE mW;

	USMetaVec4D() = default;  // leaves the components unset
	USMetaVec4D(TYPE x, TYPE y, TYPE z, TYPE w) : mX(x), mY(y), mZ(z), mW(w) {}

	void Init(TYPE x, TYPE y, TYPE z, TYPE w) { mX = x; mY = y; mZ = z; mW = w; }
};

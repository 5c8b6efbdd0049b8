// USMetaVec2D.h: a 2D vector or point, stored x, y.
#pragma once
#include <cmath>

template <typename TYPE>
class USMetaVec2D {
public:
	TYPE mX;
	TYPE mY;

	USMetaVec2D() = default;  // leaves the components unset, like every geometry value
	USMetaVec2D(TYPE x, TYPE y) : mX(x), mY(y) {}

	void Init(TYPE x, TYPE y) { mX = x; mY = y; }
	void Add(const USMetaVec2D& v) { mX += v.mX; mY += v.mY; }
	void Sub(const USMetaVec2D& v) { mX -= v.mX; mY -= v.mY; }
	void Scale(TYPE s) { mX *= s; mY *= s; }
	TYPE Dot(const USMetaVec2D& v) const { return mX * v.mX + mY * v.mY; }
	/// z of the 3D cross product (this, 0) x (v, 0).
	TYPE Cross(const USMetaVec2D& v) const { return mX * v.mY - mY * v.mX; }
	TYPE Length() const { return (TYPE)std::sqrt(mX * mX + mY * mY); }
};

// USMetaVec3D.h: a 3D vector or point, stored x, y, z.
#pragma once
#include <cmath>

template <typename TYPE>
class USMetaVec3D {
public:
	TYPE mX;
	TYPE mY;
	TYPE mZ;

	USMetaVec3D() = default;  // leaves the components unset
	USMetaVec3D(TYPE x, TYPE y, TYPE z) : mX(x), mY(y), mZ(z) {}

	void Init(TYPE x, TYPE y, TYPE z) { mX = x; mY = y; mZ = z; }
	void Add(const USMetaVec3D& v) { mX += v.mX; mY += v.mY; mZ += v.mZ; }
	void Sub(const USMetaVec3D& v) { mX -= v.mX; mY -= v.mY; mZ -= v.mZ; }
	void Scale(TYPE s) { mX *= s; mY *= s; mZ *= s; }
	TYPE Dot(const USMetaVec3D& v) const { return mX * v.mX + mY * v.mY + mZ * v.mZ; }
	/// this x v.
	USMetaVec3D Cross(const USMetaVec3D& v) const {
		return USMetaVec3D(mY * v.mZ - mZ * v.mY, mZ * v.mX - mX * v.mZ, mX * v.mY - mY * v.mX);
	}
	TYPE Length() const { return (TYPE)std::sqrt(mX * mX + mY * mY + mZ * mZ); }
	/// Divides by the length; a zero vector becomes NaNs (callers pass non-degenerate input).
	void Norm() {
		TYPE len = Length();
		mX /= len; mY /= len; mZ /= len;
	}
};

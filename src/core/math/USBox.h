// USBox.h: an axis-aligned box of floats, stored minimum corner (x, y, z) then maximum
// corner (x, y, z). The smallest operations are inline: every prop's update and every
// partition query runs them.
#pragma once
#include <cstdint>
#include <utility>
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec3D.h>

class USOrientedBox;

class USBox {
public:
	USMetaVec3D<float> mMin;
	USMetaVec3D<float> mMax;

	/// Planes for GetRectForPlane.
	enum { PLANE_XY = 0, PLANE_XZ = 1, PLANE_ZY = 2 };

	USBox() = default;  // leaves the corners unset

	/// A box of no extent at the point.
	void Init(const USMetaVec3D<float>& p) { mMin = mMax = p; }
	/// left = x-min, top = y-max, right = x-max, bottom = y-min, back = z-min, front = z-max;
	/// taken as given (Bless reorders reversed values).
	void Init(float left, float top, float right, float bottom, float back, float front) {
		mMin.Init(left, bottom, back);
		mMax.Init(right, top, front);
	}
	/// The exact bounds of the oriented box.
	void InitFromOrientedBox(const USOrientedBox& box);

	/// Swaps minimum and maximum on every axis where they are reversed.
	void Bless() {
		if (mMin.mX > mMax.mX) std::swap(mMin.mX, mMax.mX);
		if (mMin.mY > mMax.mY) std::swap(mMin.mY, mMax.mY);
		if (mMin.mZ > mMax.mZ) std::swap(mMin.mZ, mMax.mZ);
	}
	/// Becomes the union with other.
	void Grow(const USBox& other);
	/// Extends to hold the point (per axis: lowers the minimum, or else raises the maximum).
	void GrowToPoint(const USMetaVec3D<float>& p);
	/// Minimum - margin, maximum + margin.
	void Inflate(float margin);
	void Offset(const USMetaVec3D<float>& v);
	/// Multiplies both corners.
	void Scale(float factor);
	void Scale(const USMetaVec3D<float>& factors);
	/// Replaces the box by the exact bounds of its eight corners moved through the affine.
	void TransformBy(const USMetaAffine3D<float>& mtx);

	USMetaVec3D<float> GetCenter() const;
	/// Product of the three extents (max - min on each axis).
	float GetVolume() const;
	/// The largest absolute value among the six coordinates (at least 0).
	float GetMaxExtent() const;
	/// PLANE_XZ: x and z ranges (z as the rect's y); PLANE_ZY: z and y (z as the rect's x);
	/// any other value: x and y.
	USMetaRect<float> GetRectForPlane(uint32_t plane) const {
		USMetaRect<float> r;
		switch (plane) {
			case PLANE_XZ: r.Init(mMin.mX, mMin.mZ, mMax.mX, mMax.mZ); break;
			case PLANE_ZY: r.Init(mMin.mZ, mMin.mY, mMax.mZ, mMax.mY); break;
			default: r.Init(mMin.mX, mMin.mY, mMax.mX, mMax.mY); break;
		}
		return r;
	}

	/// Inclusive on all three axes.
	bool ContainsPoint(const USMetaVec3D<float>& p) const;
	/// True unless separated on some axis: boxes that touch overlap.
	bool Overlaps(const USBox& other) const;
	/// Minimum equals maximum on all three axes.
	bool IsPoint() const { return mMin.mX == mMax.mX && mMin.mY == mMax.mY && mMin.mZ == mMax.mZ; }
};

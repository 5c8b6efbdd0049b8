// USBox.h: an axis-aligned box of floats, stored minimum corner (x, y, z) then maximum
// corner (x, y, z). The smallest operations are inline: every prop's update and every
// partition query runs them.
#pragma once
#include <cstring>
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

	/// What TransformBy computes for a box and a matrix that keeps z apart from x and y before
	/// the matrix's translation comes in: the minimum corner's image without it, and the
	/// edge components each axis's minimum and maximum add, in order (-0 for none).
	struct PlanarParts {
		float mOrigin[3];
		float mLow[5];
		float mHigh[5];
	};
	/// The parts of this box under mtx's linear part (its translation is not read); false when
	/// TransformBy takes its general route for them (or the short cuts are off).
	bool FindPlanarParts(const USMetaAffine3D<float>& mtx, PlanarParts& parts) const;
	/// Becomes the box TransformBy makes from the box and the linear part the parts were found
	/// for, with mtx's translation, to the bit; false (box unchanged) when that translation
	/// sends TransformBy along its general route.
	bool ApplyPlanarParts(const PlanarParts& parts, const USMetaAffine3D<float>& mtx) {
		const float* t = &mtx.m[USMetaAffine3D<float>::C3_R0];
		if (!FiniteBits(t, 3)) return false;
		// The origin's image, then per axis its two edges in order (x's image's, then y's).
		const float ox = parts.mOrigin[0] + t[0];
		const float oy = parts.mOrigin[1] + t[1];
		const float oz = parts.mOrigin[2] + t[2];
		mMin.Init((ox + parts.mLow[0]) + parts.mLow[1], (oy + parts.mLow[2]) + parts.mLow[3], oz + parts.mLow[4]);
		mMax.Init((ox + parts.mHigh[0]) + parts.mHigh[1], (oy + parts.mHigh[2]) + parts.mHigh[3], oz + parts.mHigh[4]);
		return true;
	}
	/// True when the count floats at values are all finite, read as bits: an exponent of all
	/// ones plus one carries into the sign bit; no other exponent does.
	static bool FiniteBits(const float* values, int count) {
		uint32_t carried = 0;
		for (int i = 0; i < count; ++i) {
			uint32_t bits;
			std::memcpy(&bits, &values[i], sizeof(bits));
			carried |= (bits & 0x7F800000u) + 0x00800000u;
		}
		return !(carried & 0x80000000u);
	}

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

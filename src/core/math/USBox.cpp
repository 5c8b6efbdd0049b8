// USBox.cpp: axis-aligned box arithmetic and tests.
#include <core/math/USBox.h>
#include <core/math/USOrientedBox.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <cstring>
#include <utility>

// Adds the edge's negative components to min and its positive ones to max.
static void GrowByEdge(USMetaVec3D<float>& min, USMetaVec3D<float>& max, const USMetaVec3D<float>& e) {
	if (e.mX < 0.0f) min.mX += e.mX; else max.mX += e.mX;
	if (e.mY < 0.0f) min.mY += e.mY; else max.mY += e.mY;
	if (e.mZ < 0.0f) min.mZ += e.mZ; else max.mZ += e.mZ;
}

void USBox::InitFromOrientedBox(const USOrientedBox& box) {
	mMin = mMax = box.mOrigin;
	GrowByEdge(mMin, mMax, box.mXAxis);
	GrowByEdge(mMin, mMax, box.mYAxis);
	GrowByEdge(mMin, mMax, box.mZAxis);
}

void USBox::Grow(const USBox& other) {
	if (other.mMin.mX < mMin.mX) mMin.mX = other.mMin.mX;
	if (other.mMin.mY < mMin.mY) mMin.mY = other.mMin.mY;
	if (other.mMin.mZ < mMin.mZ) mMin.mZ = other.mMin.mZ;
	if (other.mMax.mX > mMax.mX) mMax.mX = other.mMax.mX;
	if (other.mMax.mY > mMax.mY) mMax.mY = other.mMax.mY;
	if (other.mMax.mZ > mMax.mZ) mMax.mZ = other.mMax.mZ;
}

void USBox::GrowToPoint(const USMetaVec3D<float>& p) {
	if (p.mX < mMin.mX) mMin.mX = p.mX; else if (p.mX > mMax.mX) mMax.mX = p.mX;
	if (p.mY < mMin.mY) mMin.mY = p.mY; else if (p.mY > mMax.mY) mMax.mY = p.mY;
	if (p.mZ < mMin.mZ) mMin.mZ = p.mZ; else if (p.mZ > mMax.mZ) mMax.mZ = p.mZ;
}

void USBox::Inflate(float margin) {
	mMin.mX -= margin; mMin.mY -= margin; mMin.mZ -= margin;
	mMax.mX += margin; mMax.mY += margin; mMax.mZ += margin;
}

void USBox::Offset(const USMetaVec3D<float>& v) {
	mMin.Add(v);
	mMax.Add(v);
}

void USBox::Scale(float factor) {
	mMin.Scale(factor);
	mMax.Scale(factor);
}

void USBox::Scale(const USMetaVec3D<float>& f) {
	mMin.Init(mMin.mX * f.mX, mMin.mY * f.mY, mMin.mZ * f.mZ);
	mMax.Init(mMax.mX * f.mX, mMax.mY * f.mY, mMax.mZ * f.mZ);
}

bool USBox::FindPlanarParts(const USMetaAffine3D<float>& mtx, PlanarParts& parts) const {
	// A matrix that keeps z apart from x and y (every 2D transform): the products with the
	// zero entries and the zero edge components are zeros that leave every sum's value as it
	// is, so they are skipped. Only finite numbers: an infinity times zero is not a zero.
	typedef USMetaAffine3D<float> M;
	const float* m = mtx.m;
	if (!KOVAShortCuts::On() || m[M::C2_R0] != 0.0f || m[M::C2_R1] != 0.0f || m[M::C0_R2] != 0.0f ||
	    m[M::C1_R2] != 0.0f) {
		return false;
	}
	float dx = mMax.mX - mMin.mX;
	float dy = mMax.mY - mMin.mY;
	float dz = mMax.mZ - mMin.mZ;
	// The nine linear entries finite, and the sum of the box's numbers too (a sum that
	// overflows takes the general route as well).
	if (!FiniteBits(m, 9) || !((mMin.mX + mMin.mY + mMin.mZ + dx + dy + dz) * 0.0f == 0.0f)) {
		return false;
	}
	parts.mOrigin[0] = m[M::C0_R0] * mMin.mX + m[M::C1_R0] * mMin.mY;
	parts.mOrigin[1] = m[M::C0_R1] * mMin.mX + m[M::C1_R1] * mMin.mY;
	parts.mOrigin[2] = m[M::C2_R2] * mMin.mZ;
	// Each edge's component goes to the minimum when negative, else to the maximum; -0 is
	// what the other side adds, the one number whose sum with any number is that number.
	const float edges[5] = {m[M::C0_R0] * dx, m[M::C1_R0] * dy, m[M::C0_R1] * dx, m[M::C1_R1] * dy, m[M::C2_R2] * dz};
	for (int i = 0; i < 5; ++i) {
		parts.mLow[i] = edges[i] < 0.0f ? edges[i] : -0.0f;
		parts.mHigh[i] = edges[i] < 0.0f ? -0.0f : edges[i];
	}
	return true;
}

void USBox::TransformBy(const USMetaAffine3D<float>& mtx) {
	// The oriented-box route (origin moved, each edge turned, the edges' signs split into
	// minimum and maximum) written out in place, without the copies: the general case uses
	// the same products and sums in the same order, so it gives the oriented box's bits.
	typedef USMetaAffine3D<float> M;
	const float* m = mtx.m;
	PlanarParts parts;
	if (FindPlanarParts(mtx, parts) && ApplyPlanarParts(parts, mtx)) return;

	float dx = mMax.mX - mMin.mX;
	float dy = mMax.mY - mMin.mY;
	float dz = mMax.mZ - mMin.mZ;
	float zero = 0.0f;
	USMetaVec3D<float> origin = mMin;
	mtx.Transform(origin);
	mMin = mMax = origin;
	for (int row = 0; row < 3; ++row) {
		const int c0 = row == 0 ? M::C0_R0 : row == 1 ? M::C0_R1 : M::C0_R2;
		const int c1 = row == 0 ? M::C1_R0 : row == 1 ? M::C1_R1 : M::C1_R2;
		const int c2 = row == 0 ? M::C2_R0 : row == 1 ? M::C2_R1 : M::C2_R2;
		float& lo = row == 0 ? mMin.mX : row == 1 ? mMin.mY : mMin.mZ;
		float& hi = row == 0 ? mMax.mX : row == 1 ? mMax.mY : mMax.mZ;
		float ex = m[c0] * dx + m[c1] * zero + m[c2] * zero;
		float ey = m[c0] * zero + m[c1] * dy + m[c2] * zero;
		float ez = m[c0] * zero + m[c1] * zero + m[c2] * dz;
		if (ex < 0.0f) lo += ex; else hi += ex;
		if (ey < 0.0f) lo += ey; else hi += ey;
		if (ez < 0.0f) lo += ez; else hi += ez;
	}
}

USMetaVec3D<float> USBox::GetCenter() const {
	return USMetaVec3D<float>((mMin.mX + mMax.mX) * 0.5f, (mMin.mY + mMax.mY) * 0.5f, (mMin.mZ + mMax.mZ) * 0.5f);
}

float USBox::GetVolume() const {
	return (mMax.mX - mMin.mX) * (mMax.mY - mMin.mY) * (mMax.mZ - mMin.mZ);
}

float USBox::GetMaxExtent() const {
	float coords[6] = { mMin.mX, mMin.mY, mMin.mZ, mMax.mX, mMax.mY, mMax.mZ };
	float best = 0.0f;
	for (float c : coords) {
		float a = std::fabs(c);
		if (a > best) best = a;
	}
	return best;
}

bool USBox::ContainsPoint(const USMetaVec3D<float>& p) const {
	return p.mX >= mMin.mX && p.mX <= mMax.mX
		&& p.mY >= mMin.mY && p.mY <= mMax.mY
		&& p.mZ >= mMin.mZ && p.mZ <= mMax.mZ;
}

bool USBox::Overlaps(const USBox& o) const {
	if (mMax.mX < o.mMin.mX || mMin.mX > o.mMax.mX) return false;
	if (mMax.mY < o.mMin.mY || mMin.mY > o.mMax.mY) return false;
	if (mMax.mZ < o.mMin.mZ || mMin.mZ > o.mMax.mZ) return false;
	return true;
}


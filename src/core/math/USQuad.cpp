// USQuad.cpp: quad corners, bounds and the point test.
#include <core/math/USQuad.h>

// Sets up a quad from a rectangle, moves its corners in place, and derives bounds and a point test
// from them. The corner order set here fixes the winding that Contains sees.
void USQuad::Init(const USMetaRect<float>& rect) {
	mV[0].Init(rect.mXMin, rect.mYMax);
	mV[1].Init(rect.mXMax, rect.mYMax);
	mV[2].Init(rect.mXMax, rect.mYMin);
	mV[3].Init(rect.mXMin, rect.mYMin);
}

USMetaRect<float> USQuad::GetBounds() const {
	USMetaRect<float> r;
	r.Init(mV[0]);
	for (int i = 1; i < 4; ++i) r.Grow(mV[i]);
	return r;
}

void USQuad::TransformCorners(const USMetaAffine3D<float>& mtx) {
	for (int i = 0; i < 4; ++i) mtx.Transform(mV[i]);
}

bool USQuad::Contains(float x, float y) const {
	int positive = 0;
	for (int i = 0; i < 4; ++i) {
		const USMetaVec2D<float>& a = mV[i];
		const USMetaVec2D<float>& b = mV[(i + 1) & 3];
		// For corners (0, 2), (2, 2) and point (1, 1) this is -1 * 1 - 1 * 1 = -2, so it isn't
		// counted.
		float cross = (a.mX - x) * (b.mY - y) - (a.mY - y) * (b.mX - x);
		if (cross > 0.0f) ++positive;
	}
	return positive == 4 || positive == 0;
}

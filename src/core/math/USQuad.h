// USQuad.h: a quadrilateral of four 2D float corners, in order around the quad.
#pragma once
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec2D.h>
#include <cstdint>

class USQuad {
public:
	uint32_t mUnused = 0;  // leading word kept for the layout that decks store and copy
	USMetaVec2D<float> mV[4];

	/// Corners (x-min, y-max), (x-max, y-max), (x-max, y-min), (x-min, y-min).
	void Init(const USMetaRect<float>& rect);
	/// The rectangle around the four corners.
	USMetaRect<float> GetBounds() const;
	/// Each corner through the affine's xy part with translation.
	void TransformCorners(const USMetaAffine3D<float>& mtx);
	/// True when the point is strictly on the positive side of all four edges, or on the
	/// zero-or-negative side of all four (so either winding works; a point on an edge counts
	/// as inside only for the negative winding, which is the one Init makes).
	bool Contains(float x, float y) const;
};

// USOrientedBox.h: a box given by an origin and three edge vectors, used to carry boxes
// through affine transforms before taking their bounds again.
#pragma once
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaVec3D.h>

class USBox;

class USOrientedBox {
public:
	USMetaVec3D<float> mOrigin;
	USMetaVec3D<float> mXAxis;  // first edge
	USMetaVec3D<float> mYAxis;  // second edge
	USMetaVec3D<float> mZAxis;  // third edge

	USOrientedBox() = default;  // leaves the vectors unset

	/// Origin at the box's minimum corner; edges (x extent, 0, 0), (0, y extent, 0), (0, 0, z extent).
	void Init(const USBox& box);
	/// Moves the origin as a point (with translation) and the edges as directions (without).
	void Transform(const USMetaAffine3D<float>& mtx);
};

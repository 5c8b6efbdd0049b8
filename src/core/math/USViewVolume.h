// USViewVolume.h: the world-space volume that a view and projection can see: the clip
// cube's corners carried back into the world, their bounding box and six side planes.
// The graphics device rebuilds it per layer; culling and grid queries test against it.
#pragma once
#include <core/math/USBox.h>
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USMetaRect.h>
#include <core/math/USMetaVec2D.h>
#include <core/math/USMetaVec3D.h>
#include <core/math/USPlane.h>

class USViewVolume {
public:
	/// Corner indices; each names its clip-space (x, y, z).
	enum {
		XMIN_YMAX_ZMIN = 0,  // (-1, 1, -1)
		XMAX_YMAX_ZMIN,      // (1, 1, -1)
		XMAX_YMIN_ZMIN,      // (1, -1, -1)
		XMIN_YMIN_ZMIN,      // (-1, -1, -1)
		XMIN_YMAX_ZMAX,      // (-1, 1, 1)
		XMAX_YMAX_ZMAX,      // (1, 1, 1)
		XMAX_YMIN_ZMAX,      // (1, -1, 1)
		XMIN_YMIN_ZMAX,      // (-1, -1, 1)
		TOTAL_POINTS
	};
	/// Plane indices.
	enum {
		LEFT_PLANE = 0,
		RIGHT_PLANE,
		TOP_PLANE,
		BOTTOM_PLANE,
		NEAR_PLANE,
		FAR_PLANE,
		TOTAL_PLANES
	};

	USBox mBounds;                          // around the eight corners
	USMetaVec3D<float> mPoints[TOTAL_POINTS];  // the corners in world space
	USPlane mPlanes[TOTAL_PLANES];          // normals point out of the volume
	bool mUsePlanes;                        // cull against the planes after the bounds

	USViewVolume() {}  // initialises nothing: Init fills every field

	/// Builds the volume from the inverse of (view then projection).
	void Init(const USMetaMatrix4x4<float>& invViewProj);
	/// True when the box cannot be seen: outside the bounds or, with the plane test on,
	/// wholly outside one of the planes.
	bool Cull(const USBox& box) const;
	/// The rectangle of the plane z = 0 of the space the affine carries the corners into,
	/// bounded from where the volume's twelve edges cross it; false when none does.
	bool PlaneSectRect(const USMetaAffine3D<float>& mtx, USMetaRect<float>& rect) const;

	/// Area of the quadrilateral p, q, r, s (Bretschneider's formula, in double).
	static double QuadArea(const USMetaVec3D<float>& p, const USMetaVec3D<float>& q,
	                       const USMetaVec3D<float>& r, const USMetaVec3D<float>& s);
	/// Where the edge from p to q crosses z = 0, for 0 < t <= 1 along it; false otherwise.
	static bool SectEdgeWithXYPlane(const USMetaVec3D<float>& p, const USMetaVec3D<float>& q,
	                                USMetaVec2D<float>& result);
};

// MathTestShapes.h: what several math tests build alike: a camera's perspective projection and
// a box from two corners.
#pragma once
#include <core/math/USBox.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USTrig.h>
#include <cmath>

/// A perspective projection as a camera builds it for a square viewport: field of view in
/// degrees, near and far distances (row-vector order, element (i, j) at 4i + j).
inline USMetaMatrix4x4<float> Perspective(float fovDeg, float n, float f) {
	USMetaMatrix4x4<float> p;
	for (float& e : p.m) e = 0.0f;
	float c = 1.0f / std::tan(fovDeg * USTrig::PI / 180.0f / 2.0f);
	p.m[0] = c;
	p.m[5] = c;
	p.m[10] = (n + f) / (n - f);
	p.m[11] = -1.0f;
	p.m[14] = 2.0f * n * f / (n - f);
	return p;
}

/// The box from corner (x0, y0, z0) to corner (x1, y1, z1).
inline USBox MakeBox(float x0, float y0, float z0, float x1, float y1, float z1) {
	USBox b;
	b.mMin.Init(x0, y0, z0);
	b.mMax.Init(x1, y1, z1);
	return b;
}

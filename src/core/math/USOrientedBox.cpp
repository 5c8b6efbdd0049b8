// USOrientedBox.cpp: building an oriented box from an axis-aligned one, and moving it.
#include <core/math/USBox.h>
#include <core/math/USOrientedBox.h>

void USOrientedBox::Init(const USBox& box) {
	mOrigin = box.mMin;
	mXAxis.Init(box.mMax.mX - box.mMin.mX, 0.0f, 0.0f);
	mYAxis.Init(0.0f, box.mMax.mY - box.mMin.mY, 0.0f);
	mZAxis.Init(0.0f, 0.0f, box.mMax.mZ - box.mMin.mZ);
}

void USOrientedBox::Transform(const USMetaAffine3D<float>& mtx) {
	mtx.Transform(mOrigin);
	mtx.TransformVec(mXAxis);
	mtx.TransformVec(mYAxis);
	mtx.TransformVec(mZAxis);
}

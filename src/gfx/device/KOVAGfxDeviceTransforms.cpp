// KOVAGfxDeviceTransforms.cpp: the world, view and projection transforms and how much of
// them is applied on the processor while vertices are written. Products are cached per stage
// (C[k] = M[k] then ... then M[output - 1]). In the usual sprite mode (model to clip space) a
// vertex goes through the world matrix, then through the kept product of view and projection:
// a new world matrix costs no product, a world position is rounded once before it is
// projected, and sprites with different world matrices still share a draw call with the
// pass-through shaders.
#include <gfx/device/KOVAGfxDevice.h>
#include <core/registry/KOVAChangeStamp.h>
#include <gfx/shaders/KOVAShader.h>
#include <core/math/USSameBits.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <cstring>

namespace {

bool SameMatrix(const USMetaMatrix4x4<float>& a, const USMetaMatrix4x4<float>& b) { return USSameBits(a, b); }

// first then second into out (not aliasing either), a row at a time: every element is the
// same four products summed in the same order as USMetaMatrix4x4::Multiply, so the bits
// match; the rows go four floats at once.
typedef float Row4 __attribute__((vector_size(16)));

void MultiplyRows(const USMetaMatrix4x4<float>& first, const USMetaMatrix4x4<float>& second,
                  USMetaMatrix4x4<float>& out) {
	Row4 b[4];
	memcpy(b, second.m, sizeof(b));
	const float* a = first.m;
	for (int i = 0; i < 4; ++i) {
		Row4 row = a[i * 4] * b[0];
		row = row + a[i * 4 + 1] * b[1];
		row = row + a[i * 4 + 2] * b[2];
		row = row + a[i * 4 + 3] * b[3];
		memcpy(&out.m[i * 4], &row, sizeof(row));
	}
}

struct Identity : USMetaMatrix4x4<float> {
	Identity() { Ident(); }
};
const Identity sIdentity;

} // namespace

void KOVAGfxDevice::SetVertexTransform(uint32_t id, const USMetaMatrix4x4<float>& transform) {
	if (id >= VTX_TOTAL_TRANSFORMS) return;
	if (!SameMatrix(transform, mVertexTransforms[id])) {
		mVertexTransforms[id] = transform;
		VertexTransformChanged(id, id == VTX_WORLD_TRANSFORM && transform.IsIdent());
	}
	// Most shaders take no matrix: the vertices come in clip space.
	if (mShader && (!KOVAShortCuts::On() || mShader->HasMatrixUniforms())) PassMatricesToShader();
}

inline void KOVAGfxDevice::VertexTransformChanged(uint32_t id, bool worldIsIdent) {
	if (id != VTX_WORLD_TRANSFORM) mWorldToWndValid = false;
	if (KOVAShortCuts::On() && id == VTX_WORLD_TRANSFORM && mVertexMtxInput == VTX_STAGE_MODEL && mVertexMtxOutput > VTX_STAGE_WORLD &&
	    mVertexTransformCacheValid[VTX_STAGE_WORLD]) {
		// The sprite path: a new world matrix on the kept product of the stages after it,
		// which the processor matrix already is (from the model stage every change clears
		// the cache from stage 0 up, and every refresh copies the kept product). Only the
		// world step's need changes.
		mVertexTransformCacheValid[VTX_STAGE_MODEL] = false;
		mCpuWorldStep = !worldIsIdent;
		mCpuVertexTransform = mCpuWorldStep || mCpuRestStep;
	} else if (id < mVertexMtxOutput) {
		// The cached products from the input stage up to this one contain the matrix.
		for (uint32_t k = mVertexMtxInput; k <= id; ++k) mVertexTransformCacheValid[k] = false;
		UpdateCpuVertexTransform();
	}
}

void KOVAGfxDevice::PassMatricesToShader() {
	if (mShader->UpdateMatrices(mVertexTransforms[VTX_WORLD_TRANSFORM], mVertexTransforms[VTX_VIEW_TRANSFORM],
	                            mVertexTransforms[VTX_PROJ_TRANSFORM])) {
		CommitShaderUniforms();
	}
}

void KOVAGfxDevice::SetVertexTransformAffine(uint32_t id, const USMetaAffine3D<float>& transform) {
	if (KOVAShortCuts::On() && id == VTX_WORLD_TRANSFORM) {
		SetWorldTransformAffine(transform);
		return;
	}
	USMetaMatrix4x4<float> mtx;
	mtx.Init(transform);
	SetVertexTransform(id, mtx);
}

void KOVAGfxDevice::SetWorldTransformAffine(const USMetaAffine3D<float>& transform) {
	// Every sprite's matrix: the 4x4's columns made from the affine's four a lane at a time
	// (three entries, then 0, or 1 under the translation: the bits Init gives), compared
	// with the kept ones bit for bit and tested for the identity as the general path does.
	typedef float Lanes __attribute__((vector_size(16)));
	typedef int32_t Mask __attribute__((vector_size(16)));
	typedef uint64_t Bits __attribute__((vector_size(16)));
	const float* a = transform.m;
	Lanes c0, c1, c2;
	memcpy(&c0, a, sizeof(Lanes));
	memcpy(&c1, a + 3, sizeof(Lanes));
	memcpy(&c2, a + 6, sizeof(Lanes));
	const Mask axis = {-1, -1, -1, 0};
	c0 = (Lanes)((Mask)c0 & axis);
	c1 = (Lanes)((Mask)c1 & axis);
	c2 = (Lanes)((Mask)c2 & axis);
	const Lanes c3 = {a[9], a[10], a[11], 1.0f};

	float* world = mVertexTransforms[VTX_WORLD_TRANSFORM].m;
	Lanes k0, k1, k2, k3;
	memcpy(&k0, world, sizeof(Lanes));
	memcpy(&k1, world + 4, sizeof(Lanes));
	memcpy(&k2, world + 8, sizeof(Lanes));
	memcpy(&k3, world + 12, sizeof(Lanes));
	Bits diff = ((Bits)c0 ^ (Bits)k0) | ((Bits)c1 ^ (Bits)k1) | ((Bits)c2 ^ (Bits)k2) | ((Bits)c3 ^ (Bits)k3);
	if (diff[0] | diff[1]) {
		memcpy(world, &c0, sizeof(Lanes));
		memcpy(world + 4, &c1, sizeof(Lanes));
		memcpy(world + 8, &c2, sizeof(Lanes));
		memcpy(world + 12, &c3, sizeof(Lanes));
		// == on the values, as IsIdent compares (-0 counts as 0).
		Mask ident = (c0 == Lanes{1.0f, 0.0f, 0.0f, 0.0f}) & (c1 == Lanes{0.0f, 1.0f, 0.0f, 0.0f}) &
		             (c2 == Lanes{0.0f, 0.0f, 1.0f, 0.0f}) & (c3 == Lanes{0.0f, 0.0f, 0.0f, 1.0f});
		Bits all = (Bits)ident;
		VertexTransformChanged(VTX_WORLD_TRANSFORM, (all[0] & all[1]) == ~(uint64_t)0);
	}
	if (mShader && mShader->HasMatrixUniforms()) PassMatricesToShader();
}

void KOVAGfxDevice::SetVertexTransformIdentity(uint32_t id) {
	USMetaMatrix4x4<float> mtx;
	mtx.Ident();
	SetVertexTransform(id, mtx);
}

const USMetaMatrix4x4<float>& KOVAGfxDevice::GetVertexTransform(uint32_t id) const {
	return mVertexTransforms[id < VTX_TOTAL_TRANSFORMS ? id : VTX_WORLD_TRANSFORM];
}

void KOVAGfxDevice::ChangeVertexTransformMode(uint32_t input, uint32_t output) {
	if (input > output || output > VTX_STAGE_PROJ) return;  // not a range of stages
	mVertexMtxInput = input;
	mVertexMtxOutput = output;
	for (uint32_t k = input; k < output; ++k) mVertexTransformCacheValid[k] = false;
	UpdateCpuVertexTransform();
	UpdateGuard();
}

void KOVAGfxDevice::UpdateCpuVertexTransform() {
	// From model space past world space the world matrix is a step of its own: the processor
	// matrix is the product of the stages after it.
	const bool worldApart = mVertexMtxInput == VTX_STAGE_MODEL && mVertexMtxOutput > VTX_STAGE_WORLD;
	uint32_t input = worldApart ? (uint32_t)VTX_STAGE_WORLD : mVertexMtxInput;
	uint32_t output = mVertexMtxOutput;
	if (input >= output) {
		mCpuVertexTransformMtx.Ident();
	} else {
		// Where to start: the highest stage whose product is missing, on top of the
		// product cached just above it.
		uint32_t k = output - 1;
		bool compute = true;
		if (!mVertexTransformCacheValid[k]) {
			mCpuVertexTransformMtx.Ident();
		} else {
			while (k > input && mVertexTransformCacheValid[k]) --k;
			if (mVertexTransformCacheValid[k]) {
				mCpuVertexTransformMtx = mVertexTransformCache[k];
				compute = false;
			} else {
				mCpuVertexTransformMtx = mVertexTransformCache[k + 1];
			}
		}
		if (compute) {
			for (uint32_t j = k + 1; j-- > input;) {
				USMetaMatrix4x4<float> product;
				const USMetaMatrix4x4<float>* step = &mVertexTransforms[j];
				USMetaMatrix4x4<float> guarded;
				if (j == VTX_PROJ_TRANSFORM && mGuardBand.IsWidened()) {
					guarded = *step;
					mGuardBand.DivideClip(guarded);
					step = &guarded;
				}
				MultiplyRows(*step, mCpuVertexTransformMtx, product);
				mCpuVertexTransformMtx = product;
				mVertexTransformCache[j] = product;
				mVertexTransformCacheValid[j] = true;
				++mProductsComputed;
			}
		}
	}
	mCpuRestStep = !mCpuVertexTransformMtx.IsIdent();
	mCpuWorldStep = worldApart && !mVertexTransforms[VTX_WORLD_TRANSFORM].IsIdent();
	mCpuVertexTransform = mCpuWorldStep || mCpuRestStep;
}

void KOVAGfxDevice::ChangeUVTransformMode(uint32_t input, uint32_t output) {
	mUVMtxInput = input;
	mUVMtxOutput = output;
	mCpuUVTransform = mUVMtxOutput == UV_STAGE_TEXTURE && !mUVTransform.IsIdent();
}

void KOVAGfxDevice::SetUVTransform(const USMetaMatrix4x4<float>& transform) {
	if (SameMatrix(transform, mUVTransform)) return;
	mUVTransform = transform;
	mUVTransformIsIdent = SameMatrix(mUVTransform, sIdentity);
	mCpuUVTransform = mUVMtxOutput == UV_STAGE_TEXTURE && !mUVTransform.IsIdent();
}

void KOVAGfxDevice::SetUVTransformAffine(const USMetaAffine3D<float>& transform) {
	USMetaMatrix4x4<float> mtx;
	mtx.Init(transform);
	SetUVTransform(mtx);
}

void KOVAGfxDevice::ChangeUVTransformToIdentity() {
	USMetaMatrix4x4<float> mtx;
	mtx.Ident();
	SetUVTransform(mtx);
}

USMetaMatrix4x4<float> KOVAGfxDevice::GetViewProjMatrix() const {
	USMetaMatrix4x4<float> mtx;
	mtx.Multiply(mVertexTransforms[VTX_VIEW_TRANSFORM], mVertexTransforms[VTX_PROJ_TRANSFORM]);
	return mtx;
}

USMetaMatrix4x4<float> KOVAGfxDevice::GetNormToWndMatrix(const USMetaRect<float>& rect) {
	float hw = std::fabs(rect.mXMax - rect.mXMin) * 0.5f;
	float h = std::fabs(rect.mYMax - rect.mYMin);
	// Scale (half width, -half height, 1), then move the origin to the viewport's centre.
	USMetaMatrix4x4<float> mtx;
	mtx.Ident();
	mtx.m[USMetaMatrix4x4<float>::C0_R0] = hw;
	mtx.m[USMetaMatrix4x4<float>::C1_R1] = -h * 0.5f;
	mtx.m[USMetaMatrix4x4<float>::C3_R0] = rect.mXMin + hw;
	mtx.m[USMetaMatrix4x4<float>::C3_R1] = rect.mYMin + h * 0.5f;
	return mtx;
}

const USMetaMatrix4x4<float>& KOVAGfxDevice::GetWorldToWndMatrix() const {
	if (!mWorldToWndValid || !KOVAShortCuts::On()) {
		mWorldToWnd.Multiply(GetViewProjMatrix(), GetNormToWndMatrix());
		mWorldToWndValid = true;
		mWorldToWndStamp = KOVAChangeStamp::Next();
	}
	return mWorldToWnd;
}

void KOVAGfxDevice::UpdateViewVolume() {
	USMetaMatrix4x4<float> viewProj = GetViewProjMatrix();
	USMetaMatrix4x4<float> inverse;
	inverse.Inverse(viewProj);  // a singular product is used as it is
	mViewVolume.Init(inverse);
}

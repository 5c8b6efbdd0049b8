// KOVAGfxDeviceBatch.cpp: the device's vertex batch: one 32 KB buffer of client-side vertex
// data that collects primitives of one kind and one vertex format, drawn by one glDrawArrays
// when the kind, the format or any drawing state changes, or when the buffer is full. Quads
// in the position-UV-colour preset are kept apart: four corners each, drawn by one
// glDrawElements over a shared index array, and without z and w while those are 0 and 1.
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/device/KOVAQuadRecord.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAShortCuts.h>
#include <cstring>
#include <vector>

void KOVAGfxDevice::Flush() {
	++mFlushCount;
	DrawPending();
	EmptyBatch();
}

void KOVAGfxDevice::DrawPending() {
	// Without shaders the attribute arrays were never bound: there is nothing to draw with;
	// nor with a shader that has no program (GL would use the last one).
	if (!mVertexFormat || !mIsProgrammable || mShaderFailed) return;
	if (mQuadBatch) {
		if (mPrimCount == 0) return;
		if (mBlendEnabled) {
			const bool hold = HoldsOpaqueBlend();
			if (hold != mBlendHeld) HoldBlend(hold);
		}
		BindBatchLayout(mQuadsFlat);
		CutDrawToView();
		KOVAGLBackend::Get().DrawElements(GL_TRIANGLES, (GLsizei)(3 * mPrimCount), GL_UNSIGNED_SHORT, QuadIndices());
		++mDrawCount;
		return;
	}
	uint32_t stride = mVertexFormat->GetVertexSize();
	if (stride == 0) return;
	uint32_t count = mPrimSize ? mPrimSize * mPrimCount : mTop / stride;
	if (count == 0) return;
	ReleaseHeldBlend();
	BindBatchLayout(false);
	CutDrawToView();
	KOVAGLBackend::Get().DrawArrays(mPrimType, 0, (GLsizei)count);
	++mDrawCount;
}

void KOVAGfxDevice::HoldBlend(bool hold) {
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (hold) {
		gl.Disable(GL_BLEND);
	} else {
		gl.Enable(GL_BLEND);
	}
	mBlendHeld = hold;
}

bool KOVAGfxDevice::HoldsOpaqueBlend() const {
	// Short cut: an opaque quad batch under a blend that leaves an opaque source as it is
	// draws with GL's blending off (the rasteriser reads no destination).
	if (!KOVAShortCuts::On()) return false;
	// Source times 1 (or its alpha, 1) plus destination times 1 - 1: the source, exactly, in
	// floating point and in the fixed point of normalised targets alike. GL's equation is
	// always an addition (only the factors reach it).
	const uint32_t source = mBlendMode.mSourceFactor;
	if ((source != GL_ONE && source != GL_SRC_ALPHA) || mBlendMode.mDestFactor != GL_ONE_MINUS_SRC_ALPHA) return false;
	if (!mShader || !mShader->KeepsOpaque() || mActiveTextures != 1) return false;
	// Alpha 255 at every corner is 1 at every fragment (equal values interpolate to
	// themselves, w being 1 everywhere); the texture's alpha, filtered between full alphas,
	// is 1 too.
	const KOVATextureBase* texture = mTextureUnits[0];
	return texture && texture->IsOpaque() && (mQuadColors >> 24) == 0xffu && mQuadWOnes;
}

void KOVAGfxDevice::BindBatchLayout(bool flat) {
	if (flat == mFlatBound) return;
	// Only ever flat over the batch under the position-UV-colour preset, whose binding is
	// what the other layout returns to.
	KOVAVertexFormatMgr* formats = KOVAGlobals::GetGlobal<KOVAVertexFormatMgr>();
	KOVAVertexFormat* format = flat && formats ? formats->GetFormat(KOVAVertexFormatMgr::XY_UV_COLOR) : mVertexFormat;
	format->Bind(mBuffer);
	mFlatBound = flat;
}

void KOVAGfxDevice::ClearVertexFormat() {
	Flush();
	if (mVertexFormat && mIsProgrammable) mVertexFormat->Unbind();
	mVertexFormat = nullptr;
	mVertexFormatBuffer = nullptr;
	mFlatBound = false;
	mVertexPresetID = NO_PRESET;
	UpdatePrimLimits();
}

void KOVAGfxDevice::SetVertexFormat(KOVAVertexFormat* format, void* data) {
	if (format == mVertexFormat && data == mVertexFormatBuffer) return;
	mVertexPresetID = NO_PRESET;
	ClearVertexFormat();
	mVertexFormat = format;
	if (format && data && mIsProgrammable) format->Bind(data);
	mVertexFormatBuffer = data;
	UpdatePrimLimits();
}

void KOVAGfxDevice::UpdatePrimLimits() {
	uint32_t stride = mVertexFormat ? mVertexFormat->GetVertexSize() : 0;
	mPrimBytes = mPrimSize * stride;
	mMaxPrims = mPrimBytes ? mSize / mPrimBytes : 0;
}

void KOVAGfxDevice::BindVertexPreset(uint32_t presetID) {
	KOVAVertexFormatMgr* formats = KOVAGlobals::GetGlobal<KOVAVertexFormatMgr>();
	KOVAVertexFormat* format = formats ? formats->GetFormat(presetID) : nullptr;
	SetVertexFormat(format, format ? mBuffer : nullptr);
	mVertexPresetID = format && mBuffer ? presetID : NO_PRESET;
	mVertexPresetFormat = format;
}

//----------------------------------------------------------------//
// Primitives

void KOVAGfxDevice::ChangePrimitiveType(uint32_t primType) {
	DrawPending();
	EmptyBatch();
	mPrimType = primType;
	switch (primType) {
		case GL_TRIANGLES: mPrimSize = 3; break;
		case GL_LINES: mPrimSize = 2; break;
		default: mPrimSize = 0; break;
	}
	UpdatePrimLimits();
	UpdateGuard();
}

void KOVAGfxDevice::ReservePrimitive() {
	if (mQuadBatch) {
		// A primitive after quads of the same kind and layout: the quads go first.
		DrawPending();
		EmptyBatch();
	}
	mPrimDropping = false;
	mPrimOverflowed = false;
	if (!mVertexFormat || mVertexFormat->GetVertexSize() == 0) {
		// Without a layout there is no vertex size to reserve by: the primitive is refused
		// and its writes are dropped.
		mPrimDropping = true;
		mPrimTop = mTop;
		return;
	}
	if (mPrimSize == 0) return;
	if (mMaxPrims == 0 || mTop + mPrimBytes > mSize) {
		mPrimDropping = true;
		mPrimTop = mTop;
		return;
	}
	mPrimTop = mTop + mPrimBytes;
}

void KOVAGfxDevice::BeginPrimitive(uint32_t primType) {
	SetPrimitiveType(primType);
	ReservePrimitive();
}

void KOVAGfxDevice::EndPrimitive() {
	if (mPrimSize) {
		if (mPrimDropping) {
			// A refused primitive leaves the batch as it was.
			mTop = mPrimTop;
			mPrimDropping = false;
			return;
		}
		mTop = mPrimTop;
		++mPrimCount;
		if (mPrimCount < mMaxPrims) return;
	} else {
		++mPrimCount;
		if (mPrimOverflowed && !mOverflowLogged) {
			LogPrintf("KOVAGfxDevice: a primitive of more than %u bytes was cut at the end of the vertex batch\n",
			          (unsigned)mSize);
			mOverflowLogged = true;
		}
	}
	DrawPending();
	EmptyBatch();
}

bool KOVAGfxDevice::CanWrite(uint32_t bytes) {
	if (mPrimDropping) return false;
	uint32_t limit = mPrimSize ? mPrimTop : mSize;
	if (!mBuffer || mTop + bytes > limit) {
		mPrimDropping = true;
		mPrimOverflowed = true;
		return false;
	}
	return true;
}

void KOVAGfxDevice::WriteVertex(float x, float y, float z, float w) {
	if (!CanWrite(16)) return;
	USMetaVec4D<float> p(x, y, z, w);
	if (mCpuVertexTransform) TransformVertex(p);
	const float out[4] = {p.mX, p.mY, p.mZ, p.mW};
	memcpy(mBuffer + mTop, out, sizeof(out));
	mTop += 16;
}

void KOVAGfxDevice::WriteUV(float u, float v) {
	if (!CanWrite(8)) return;
	float* out = (float*)(mBuffer + mTop);
	if (mCpuUVTransform) {
		const float* m = mUVTransform.m;
		out[0] = u * m[0] + v * m[4] + m[12];
		out[1] = u * m[1] + v * m[5] + m[13];
	} else {
		out[0] = u;
		out[1] = v;
	}
	mTop += 8;
}

void KOVAGfxDevice::WritePenColor() {
	if (!CanWrite(4)) return;
	memcpy(mBuffer + mTop, &mFinalColor32, 4);
	mTop += 4;
}

//----------------------------------------------------------------//
// Quads

namespace {

const int kQuadOrder[6] = {0, 3, 2, 0, 2, 1};

// The two layouts of the batch's quads, as the vertex format manager's presets state them:
// a wide quad's corner (position x, y, z, w; UV; colour) and a flat one's (x, y; UV; colour).
typedef KOVAVertexFormatMgr Presets;
constexpr uint32_t kWide = Presets::XYZW_UV_COLOR;
constexpr uint32_t kFlat = Presets::XY_UV_COLOR;
constexpr uint32_t kQuadStride = Presets::Stride(kWide);
constexpr uint32_t kFlatStride = Presets::Stride(kFlat);
constexpr uint32_t kWidePos = Presets::Offset(kWide, KOVAVertexFormat::ARRAY_VERTEX);
constexpr uint32_t kWideUV = Presets::Offset(kWide, KOVAVertexFormat::ARRAY_TEX_COORD);
constexpr uint32_t kWideColor = Presets::Offset(kWide, KOVAVertexFormat::ARRAY_COLOR);
constexpr uint32_t kFlatPos = Presets::Offset(kFlat, KOVAVertexFormat::ARRAY_VERTEX);
constexpr uint32_t kFlatUV = Presets::Offset(kFlat, KOVAVertexFormat::ARRAY_TEX_COORD);
constexpr uint32_t kFlatColor = Presets::Offset(kFlat, KOVAVertexFormat::ARRAY_COLOR);
/// Bytes of a flat corner's x and y: the leading part of a wide corner's x, y, z, w.
constexpr uint32_t kFlatPosBytes = Presets::Bytes(kFlat, KOVAVertexFormat::ARRAY_VERTEX);
// What the writers below rely on: positions of four floats and two, UVs of two floats and a
// packed RGBA8 colour, in both layouts.
static_assert(Presets::Bytes(kWide, KOVAVertexFormat::ARRAY_VERTEX) == 4 * sizeof(float), "x, y, z, w");
static_assert(kFlatPosBytes == 2 * sizeof(float), "x, y");
static_assert(Presets::Bytes(kWide, KOVAVertexFormat::ARRAY_TEX_COORD) == sizeof(USMetaVec2D<float>) &&
                  Presets::Bytes(kFlat, KOVAVertexFormat::ARRAY_TEX_COORD) == sizeof(USMetaVec2D<float>),
              "u, v");
static_assert(Presets::Bytes(kWide, KOVAVertexFormat::ARRAY_COLOR) == sizeof(uint32_t) &&
                  Presets::Bytes(kFlat, KOVAVertexFormat::ARRAY_COLOR) == sizeof(uint32_t),
              "RGBA8");
/// The z and w a flat corner has, and the widened one gets.
const float kFlatZW[2] = {0.0f, 1.0f};
static_assert(sizeof(kFlatZW) + kFlatPosBytes == Presets::Bytes(kWide, KOVAVertexFormat::ARRAY_VERTEX), "z, w");

/// A point's four coordinates, or a matrix's four columns.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t Mask __attribute__((vector_size(16)));
typedef uint64_t Bits __attribute__((vector_size(16)));

/// The point through the matrix of the columns, four lanes at once: lane by lane the products
/// and sums of USMetaMatrix4x4::Transform, in its order.
[[gnu::always_inline]] inline Lanes TransformLanes(const Lanes* columns, Lanes p) {
	return columns[0] * p[0] + columns[1] * p[1] + columns[2] * p[2] + columns[3] * p[3];
}

/// The 4x4's columns made from an affine's twelve entries (a USMetaAffine3D's m), a lane at
/// a time: three entries, then 0, or 1 under the translation (the bits Init gives).
[[gnu::always_inline]] inline void AffineColumns(const float* a, Lanes* c) {
	const Mask axis = {-1, -1, -1, 0};
	for (int i = 0; i < 3; ++i) {
		memcpy(&c[i], a + 3 * i, sizeof(Lanes));
		c[i] = (Lanes)((Mask)c[i] & axis);
	}
	c[3] = Lanes{a[9], a[10], a[11], 1.0f};
}

/// Whether the columns differ from the 4x4 kept at m, bit for bit.
[[gnu::always_inline]] inline bool ColumnsDiffer(const Lanes* c, const float* m) {
	Lanes k[4];
	memcpy(k, m, sizeof(k));
	Bits diff = ((Bits)c[0] ^ (Bits)k[0]) | ((Bits)c[1] ^ (Bits)k[1]) | ((Bits)c[2] ^ (Bits)k[2]) | ((Bits)c[3] ^ (Bits)k[3]);
	return (diff[0] | diff[1]) != 0;
}

/// Whether the columns are the identity, compared == on the values as IsIdent compares (-0
/// counts as 0).
[[gnu::always_inline]] inline bool IsIdentColumns(const Lanes* c) {
	Mask ident = (c[0] == Lanes{1.0f, 0.0f, 0.0f, 0.0f}) & (c[1] == Lanes{0.0f, 1.0f, 0.0f, 0.0f}) &
	             (c[2] == Lanes{0.0f, 0.0f, 1.0f, 0.0f}) & (c[3] == Lanes{0.0f, 0.0f, 0.0f, 1.0f});
	Bits all = (Bits)ident;
	return (all[0] & all[1]) == ~(uint64_t)0;
}

/// Whether the four corners have z 0 and w 1, bit for bit (a -0 z is not flat: it would
/// reach the shader as +0). Each corner's z and w as one 8-byte word.
inline bool FlatCorners(const float (*positions)[4]) {
	uint64_t flat;
	memcpy(&flat, kFlatZW, sizeof(flat));
	uint64_t differ = 0;
	for (int i = 0; i < 4; ++i) {
		uint64_t zw;
		memcpy(&zw, &positions[i][2], sizeof(zw));
		differ |= zw ^ flat;
	}
	return differ == 0;
}

} // namespace

const uint16_t* KOVAGfxDevice::QuadIndices() {
	// As many quads as the fullest batch holds: flat ones, BATCH_SIZE / (4 flat corners).
	constexpr uint32_t kQuads = BATCH_SIZE / (4 * kFlatStride);
	static_assert(4 * kQuads <= 0x10000, "corner numbers fit an unsigned short");
	static const std::vector<uint16_t> indices = [] {
		std::vector<uint16_t> made(6 * kQuads);
		for (uint32_t quad = 0; quad < kQuads; ++quad) {
			for (int i = 0; i < 6; ++i) made[6 * quad + i] = (uint16_t)(4 * quad + kQuadOrder[i]);
		}
		return made;
	}();
	return indices.data();
}

inline bool KOVAGfxDevice::QuadsIndexable() const {
	return mVertexPresetID == KOVAVertexFormatMgr::XYZW_UV_COLOR && mPrimType == GL_TRIANGLES && !mPrimDropping;
}

void KOVAGfxDevice::StartQuadBatch(bool flat) {
	if (mTop || mPrimCount) {
		DrawPending();
		EmptyBatch();
	}
	mQuadBatch = true;
	mQuadsFlat = flat;
	mQuadColors = mFinalColor32;
	mQuadWOnes = true;
}

void KOVAGfxDevice::WidenQuadBatch() {
	const uint32_t vertices = 2 * mPrimCount;
	if (vertices * kQuadStride + 4 * kQuadStride > mSize) {
		// The widened batch and this quad would not fit: draw it as it is.
		StartQuadBatch(false);
		return;
	}
	// Last vertex first: each wide vertex ends at or after the flat one it comes from, so no
	// vertex is overwritten before it is read.
	static_assert(kQuadStride >= kFlatStride, "a wide vertex is the longer");
	for (uint32_t i = vertices; i-- > 0;) {
		uint8_t vertex[kFlatStride];
		memcpy(vertex, mBuffer + i * kFlatStride, kFlatStride);
		uint8_t* out = mBuffer + i * kQuadStride;
		memcpy(out + kWidePos, vertex + kFlatPos, kFlatPosBytes);
		memcpy(out + kWidePos + kFlatPosBytes, kFlatZW, sizeof(kFlatZW));
		memcpy(out + kWideUV, vertex + kFlatUV, sizeof(USMetaVec2D<float>));
		memcpy(out + kWideColor, vertex + kFlatColor, sizeof(uint32_t));
	}
	mTop = mPrimTop = vertices * kQuadStride;
	mQuadsFlat = false;
}

uint32_t KOVAGfxDevice::MakeRoomForQuad(bool flat) {
	if (!mQuadBatch) {
		StartQuadBatch(flat);
	} else if (mQuadsFlat && !flat) {
		WidenQuadBatch();
	}
	uint32_t stride = mQuadsFlat ? kFlatStride : kQuadStride;
	if (mTop + 4 * stride > mSize) {
		DrawPending();
		EmptyBatch();
		StartQuadBatch(flat);
		stride = flat ? kFlatStride : kQuadStride;
	}
	return stride;
}

[[gnu::always_inline]] inline bool KOVAGfxDevice::WriteIndexedQuad(const float (*positions)[4],
                                                                    const USMetaVec2D<float>* uvs, uint32_t color) {
	const bool flat = FlatCorners(positions);
	// Most quads join a batch of their own layout, or a flat quad a wide batch.
	uint32_t stride = mQuadsFlat ? kFlatStride : kQuadStride;
	const bool inPlace = mQuadBatch && !(mQuadsFlat && !flat) && mTop + 4 * stride <= mSize;
	if (!inPlace) stride = MakeRoomForQuad(flat);
	uint8_t* out = mBuffer + mTop;
	if (stride == kFlatStride) {
		for (int i = 0; i < 4; ++i, out += kFlatStride) {
			memcpy(out + kFlatPos, positions[i], kFlatPosBytes);
			memcpy(out + kFlatUV, &uvs[i], sizeof(uvs[i]));
			memcpy(out + kFlatColor, &color, sizeof(color));
		}
	} else {
		for (int i = 0; i < 4; ++i, out += kQuadStride) {
			memcpy(out + kWidePos, positions[i], sizeof(positions[i]));
			memcpy(out + kWideUV, &uvs[i], sizeof(uvs[i]));
			memcpy(out + kWideColor, &color, sizeof(color));
		}
		mQuadWOnes = mQuadWOnes && positions[0][3] == 1.0f && positions[1][3] == 1.0f && positions[2][3] == 1.0f &&
		             positions[3][3] == 1.0f;
	}
	mTop += 4 * stride;
	mPrimTop = mTop;
	mPrimCount += 2;
	return inPlace;
}

void KOVAGfxDevice::WriteQuad(const float (*positions)[4], const USMetaVec2D<float>* uvs) {
	if (mQuadRecord) RecordQuad(positions, uvs);
	if (QuadsIndexable()) {
		WriteIndexedQuad(positions, uvs, mFinalColor32);
		return;
	}
	for (int triangle = 0; triangle < 2; ++triangle) {
		ReservePrimitive();
		for (int i = 0; i < 3; ++i) {
			int corner = kQuadOrder[triangle * 3 + i];
			if (!CanWrite(kQuadStride)) break;
			uint8_t* out = mBuffer + mTop;
			memcpy(out + kWidePos, positions[corner], sizeof(positions[corner]));
			memcpy(out + kWideUV, &uvs[corner], sizeof(uvs[corner]));
			memcpy(out + kWideColor, &mFinalColor32, sizeof(mFinalColor32));
			mTop += kQuadStride;
		}
		EndPrimitive();
	}
}

void KOVAGfxDevice::EmitQuad(USMetaVec4D<float>* positions, USMetaVec2D<float>* uvs) {
	if (mCpuVertexTransform) {
		for (int i = 0; i < 4; ++i) TransformVertex(positions[i]);
	}
	if (mCpuUVTransform) mUVTransform.TransformQuad(uvs);
	float corners[4][4];
	for (int i = 0; i < 4; ++i) {
		corners[i][0] = positions[i].mX;
		corners[i][1] = positions[i].mY;
		corners[i][2] = positions[i].mZ;
		corners[i][3] = positions[i].mW;
	}
	WriteQuad(corners, uvs);
}

void KOVAGfxDevice::EmitQuad2D(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs) {
	// The most common quad: (x, y, 0, 1) through the processor's steps four lanes at once,
	// term by term in EmitQuad's order (the z term too: 0 times an infinite or NaN entry is
	// NaN), without going through the homogeneous scratch quad.
	if (!KOVAShortCuts::On()) {
		for (int i = 0; i < 4; ++i) {
			mQuadPositions[i].Init(corners[i].mX, corners[i].mY, 0.0f, 1.0f);
			mQuadUVs[i] = uvs[i];
		}
		EmitQuad(mQuadPositions, mQuadUVs);
		return;
	}
	float positions[4][4];
	if (mCpuVertexTransform) {
		Lanes world[4], rest[4];
		memcpy(world, mVertexTransforms[VTX_WORLD_TRANSFORM].m, sizeof(world));
		memcpy(rest, mCpuVertexTransformMtx.m, sizeof(rest));
		const bool worldStep = mCpuWorldStep, restStep = mCpuRestStep;
		for (int i = 0; i < 4; ++i) {
			Lanes p = {corners[i].mX, corners[i].mY, 0.0f, 1.0f};
			if (worldStep) p = TransformLanes(world, p);
			if (restStep) p = TransformLanes(rest, p);
			memcpy(positions[i], &p, sizeof(p));
		}
	} else {
		for (int i = 0; i < 4; ++i) {
			positions[i][0] = corners[i].mX;
			positions[i][1] = corners[i].mY;
			positions[i][2] = 0.0f;
			positions[i][3] = 1.0f;
		}
	}
	if (mCpuUVTransform) {
		USMetaVec2D<float> transformed[4] = {uvs[0], uvs[1], uvs[2], uvs[3]};
		mUVTransform.TransformQuad(transformed);
		WriteQuad(positions, transformed);
	} else {
		WriteQuad(positions, uvs);
	}
}

void KOVAGfxDevice::EmitQuadScaled(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, float xOff,
                                   float yOff, float zOff, float xScale, float yScale) {
	// The sprite path: corners moved and scaled in the plane z = zOff, then the processor's
	// steps term by term in EmitQuad's order (w = 1), so the numbers are EmitQuad's without
	// going through the homogeneous scratch quad.
	if (!KOVAShortCuts::On()) {
		for (int i = 0; i < 4; ++i) {
			mQuadPositions[i].Init(xOff + xScale * corners[i].mX, yOff + yScale * corners[i].mY, zOff, 1.0f);
			mQuadUVs[i] = uvs[i];
		}
		EmitQuad(mQuadPositions, mQuadUVs);
		return;
	}
	// A moving sprite's case: each corner through the world step, then the processor matrix,
	// four lanes at once, then the corners straight into the batch. Lane by lane these are
	// the products and sums of USMetaMatrix4x4::Transform, in its order (w = 1, and a factor
	// of 1 is exact).
	if (mCpuVertexTransform && !mCpuUVTransform && QuadsIndexable()) {
		Lanes world[4], rest[4];
		memcpy(world, mVertexTransforms[VTX_WORLD_TRANSFORM].m, sizeof(world));
		memcpy(rest, mCpuVertexTransformMtx.m, sizeof(rest));
		const bool worldStep = mCpuWorldStep, restStep = mCpuRestStep;
		float positions[4][4];
		for (int i = 0; i < 4; ++i) {
			float x = xOff + xScale * corners[i].mX;
			float y = yOff + yScale * corners[i].mY;
			Lanes p = {x, y, zOff, 1.0f};
			if (worldStep) p = TransformLanes(world, p);
			if (restStep) p = TransformLanes(rest, p);
			memcpy(positions[i], &p, sizeof(p));
		}
		WriteIndexedQuad(positions, uvs, mFinalColor32);
		return;
	}
	float positions[4][4];
	for (int i = 0; i < 4; ++i) {
		USMetaVec4D<float> p(xOff + xScale * corners[i].mX, yOff + yScale * corners[i].mY, zOff, 1.0f);
		if (mCpuVertexTransform) TransformVertex(p);
		positions[i][0] = p.mX;
		positions[i][1] = p.mY;
		positions[i][2] = p.mZ;
		positions[i][3] = p.mW;
	}
	if (mCpuUVTransform) {
		USMetaVec2D<float> transformed[4] = {uvs[0], uvs[1], uvs[2], uvs[3]};
		mUVTransform.TransformQuad(transformed);
		WriteQuad(positions, transformed);
	} else {
		WriteQuad(positions, uvs);
	}
}

//----------------------------------------------------------------//
// Sprite runs

void KOVAGfxDevice::MakeSpriteQuad(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, float xOff,
                                   float yOff, float zOff, float xScale, float yScale, SpriteQuad& quad) {
	for (int i = 0; i < 4; ++i) {
		quad.mCorners[i][0] = xOff + xScale * corners[i].mX;
		quad.mCorners[i][1] = yOff + yScale * corners[i].mY;
		quad.mCorners[i][2] = zOff;
		quad.mCorners[i][3] = 1.0f;
		quad.mUVs[i] = uvs[i];
	}
	// Corners 0 and 3 on one x, 1 and 2 on the other; 0 and 1 on one y, 2 and 3 on the
	// other; one z (bit for bit).
	auto same = [](float a, float b) { return memcmp(&a, &b, sizeof(a)) == 0; };
	const float(*k)[4] = quad.mCorners;
	quad.mRectangle = same(k[0][0], k[3][0]) && same(k[1][0], k[2][0]) && same(k[0][1], k[1][1]) &&
	                  same(k[2][1], k[3][1]) && same(k[0][2], k[1][2]) && same(k[0][2], k[2][2]) && same(k[0][2], k[3][2]);
	const float splats[6] = {k[0][0], k[1][0], k[0][1], k[2][1], k[0][2], k[0][3]};
	for (int i = 0; i < 6; ++i) {
		for (int lane = 0; lane < 4; ++lane) quad.mSplats[i][lane] = splats[i];
	}
}

bool KOVAGfxDevice::IsSpriteState(const USColorVec& pen, const USMetaRect<float>* scissor, const KOVAGfxState* shader,
                                  const KOVAGfxState* texture, uint32_t cullFunc, uint32_t depthFunc, bool depthMask,
                                  const KOVABlendMode& blendMode, SpriteQuad& quad) const {
	// Short cut: a run of sprites drawn with one state, each through EmitSprite with the
	// quad made once for the run, instead of each sprite's own setters and EmitQuadScaled.
	if (!KOVAShortCuts::On() || mQuadRecord) return false;
	// Each setter a sprite calls would return at once: shader and texture, pen colour, modes,
	// scissor, UV transform, then the quad deck's preset, primitive and transform modes.
	if (!IsShaderAndTextureKept(shader, texture)) return false;
	if (!USSameBits(pen, mPenColor) || mPenColorShader != mShader) return false;
	if (cullFunc != mCullFunc || depthFunc != mDepthFunc || depthMask != mDepthMask) return false;
	if (!mBlendEnabled || !mBlendMode.IsSame(blendMode)) return false;
	if (scissor ? !sScissorEnabled || !IsScissorRect(*scissor) : sScissorEnabled) return false;
	if (!mUVTransformIsIdent) return false;
	if (mVertexPresetID != KOVAVertexFormatMgr::XYZW_UV_COLOR || !mVertexFormat || mVertexFormat != mVertexPresetFormat ||
	    mVertexFormatBuffer != mBuffer || mPrimType != GL_TRIANGLES) {
		return false;
	}
	if (mVertexMtxInput != VTX_STAGE_MODEL || mVertexMtxOutput != VTX_STAGE_PROJ || mUVMtxInput != UV_STAGE_MODEL ||
	    mUVMtxOutput != UV_STAGE_TEXTURE) {
		return false;
	}
	// A new world matrix goes on the kept product without passing matrices to the shader,
	// and EmitQuadScaled takes its sprite path whatever the world matrix (the rest step is
	// there either way).
	if (!mVertexTransformCacheValid[VTX_STAGE_WORLD] || (mShader && mShader->HasMatrixUniforms())) return false;
	if (!mCpuRestStep || mCpuUVTransform || !QuadsIndexable()) return false;
	// The processor matrix stays while the run's sprites alone draw.
	for (int i = 0; i < 16; ++i) {
		for (int lane = 0; lane < 4; ++lane) quad.mRest[i][lane] = mCpuVertexTransformMtx.m[i];
	}
	quad.mPenColorFree = !mShader || !mShader->TakesPenColor();
	return true;
}

bool KOVAGfxDevice::EmitSprite(const USMetaAffine3D<float>& world, const SpriteQuad& quad) {
	// SetVertexTransformAffine(VTX_WORLD_TRANSFORM, world) as SetWorldTransformAffine does
	// it; a change takes VertexTransformChanged's sprite branch, and the shader takes no
	// matrices (IsSpriteState saw to both).
	Lanes c[4];
	AffineColumns(world.m, c);
	float* kept = mVertexTransforms[VTX_WORLD_TRANSFORM].m;
	if (ColumnsDiffer(c, kept)) {
		memcpy(kept, c, sizeof(c));
		mVertexTransformCacheValid[VTX_STAGE_MODEL] = false;
		mCpuWorldStep = !IsIdentColumns(c);
		mCpuVertexTransform = mCpuWorldStep || mCpuRestStep;
	}
	// EmitQuadScaled's sprite path on the corners made once for the run: the world step, then
	// the rest step (always there in a run). The world step of a rectangle's corners shares
	// its products; the rest step takes each coordinate of the four corners at once. Every
	// corner's coordinate is still the same products summed in the same order as
	// TransformLanes sums them, so the bits are the same.
	Lanes p[4];
	memcpy(p, quad.mCorners, sizeof(p));
	if (mCpuWorldStep && quad.mRectangle) {
		Lanes s[6];
		memcpy(s, quad.mSplats, sizeof(s));
		const Lanes x0 = c[0] * s[0], x1 = c[0] * s[1];
		const Lanes y0 = c[1] * s[2], y1 = c[1] * s[3];
		const Lanes z = c[2] * s[4], w = c[3] * s[5];
		p[0] = x0 + y0 + z + w;
		p[1] = x1 + y0 + z + w;
		p[2] = x1 + y1 + z + w;
		p[3] = x0 + y1 + z + w;
	} else if (mCpuWorldStep) {
		for (int i = 0; i < 4; ++i) p[i] = TransformLanes(c, p[i]);
	}
	// The corners' x, y, z and w, each coordinate of the four corners in one. The lanes move
	// by __builtin_shufflevector, which GCC (from 12) and clang both know, with constant
	// lanes: GCC makes the same instructions of it as of its own __builtin_shuffle.
	const Lanes xy01 = __builtin_shufflevector(p[0], p[1], 0, 4, 1, 5), xy23 = __builtin_shufflevector(p[2], p[3], 0, 4, 1, 5);
	const Lanes zw01 = __builtin_shufflevector(p[0], p[1], 2, 6, 3, 7), zw23 = __builtin_shufflevector(p[2], p[3], 2, 6, 3, 7);
	const Lanes in[4] = {__builtin_shufflevector(xy01, xy23, 0, 1, 4, 5), __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7),
	                     __builtin_shufflevector(zw01, zw23, 0, 1, 4, 5), __builtin_shufflevector(zw01, zw23, 2, 3, 6, 7)};
	Lanes r[16];
	memcpy(r, quad.mRest, sizeof(r));
	Lanes out[4];
	for (int j = 0; j < 4; ++j) out[j] = r[j] * in[0] + r[4 + j] * in[1] + r[8 + j] * in[2] + r[12 + j] * in[3];
	// z 0 and w 1 at every corner, bit for bit (FlatCorners).
	const Mask flatZW = ((Mask)out[2] == 0) & ((Mask)out[3] == 0x3F800000);
	const Bits flatBits = (Bits)flatZW;
	const bool flat = (flatBits[0] & flatBits[1]) == ~(uint64_t)0;
	if (mQuadBatch && mQuadsFlat && flat && mTop + 4 * kFlatStride <= mSize) {
		// WriteIndexedQuad's flat case, from the coordinates as they are.
		const Lanes xy[2] = {__builtin_shufflevector(out[0], out[1], 0, 4, 1, 5), __builtin_shufflevector(out[0], out[1], 2, 6, 3, 7)};
		const float* corner = (const float*)xy;
		uint8_t* dest = mBuffer + mTop;
		for (int i = 0; i < 4; ++i, dest += kFlatStride) {
			memcpy(dest + kFlatPos, corner + 2 * i, kFlatPosBytes);
			memcpy(dest + kFlatUV, &quad.mUVs[i], sizeof(quad.mUVs[i]));
			memcpy(dest + kFlatColor, &mFinalColor32, sizeof(mFinalColor32));
		}
		mTop += 4 * kFlatStride;
		mPrimTop = mTop;
		mPrimCount += 2;
		return true;
	}
	// Any other batch: the corners one by one, as WriteIndexedQuad takes them.
	const Lanes xy01b = __builtin_shufflevector(out[0], out[1], 0, 4, 1, 5), xy23b = __builtin_shufflevector(out[0], out[1], 2, 6, 3, 7);
	const Lanes zw01b = __builtin_shufflevector(out[2], out[3], 0, 4, 1, 5), zw23b = __builtin_shufflevector(out[2], out[3], 2, 6, 3, 7);
	float positions[4][4];
	const Lanes corners[4] = {__builtin_shufflevector(xy01b, zw01b, 0, 1, 4, 5), __builtin_shufflevector(xy01b, zw01b, 2, 3, 6, 7),
	                          __builtin_shufflevector(xy23b, zw23b, 0, 1, 4, 5), __builtin_shufflevector(xy23b, zw23b, 2, 3, 6, 7)};
	memcpy(positions, corners, sizeof(positions));
	return WriteIndexedQuad(positions, quad.mUVs, mFinalColor32);
}

void KOVAGfxDevice::EmitQuadOffset(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, float xOff,
                                   float yOff, float zOff) {
	for (int i = 0; i < 4; ++i) {
		mQuadPositions[i].Init(corners[i].mX + xOff, corners[i].mY + yOff, zOff, 1.0f);
		mQuadUVs[i] = uvs[i];
	}
	EmitQuad(mQuadPositions, mQuadUVs);
}

void KOVAGfxDevice::EmitQuadOffsetScale(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, float xOff,
                                        float yOff, float zOff, float xScale, float yScale, float uOff, float vOff,
                                        float uScale, float vScale) {
	for (int i = 0; i < 4; ++i) {
		mQuadPositions[i].Init(xOff + xScale * corners[i].mX, yOff + yScale * corners[i].mY, zOff, 1.0f);
		mQuadUVs[i].Init(uOff + uScale * uvs[i].mX, vOff + vScale * uvs[i].mY);
	}
	EmitQuad(mQuadPositions, mQuadUVs);
}

//----------------------------------------------------------------//
// Quad records

void KOVAGfxDevice::RecordQuad(const float (*positions)[4], const USMetaVec2D<float>* uvs) {
	KOVAQuadRecord& record = *mQuadRecord;
	if (!QuadsIndexable()) {
		// Two triangles in another layout: nothing a replay could write as this write does.
		record.mComplete = false;
		return;
	}
	const bool flat = FlatCorners(positions);
	KOVATextureBase* texture = GetTextureUnit(0);
	const uint32_t stride = flat ? kFlatStride : kQuadStride;
	const uint32_t offset = (uint32_t)record.mBytes.size();
	if (record.mRuns.empty() || record.mRuns.back().mTexture != texture || record.mRuns.back().mFlat != flat) {
		KOVAQuadRecord::Run run;
		run.mTexture = texture;
		run.mOffset = offset;
		run.mFlat = flat;
		record.mRuns.push_back(run);
	}
	record.mBytes.resize(offset + 4 * stride);
	uint8_t* out = record.mBytes.data() + offset;
	for (int i = 0; i < 4; ++i, out += stride) {
		if (flat) {
			memcpy(out + kFlatPos, positions[i], kFlatPosBytes);
			memcpy(out + kFlatUV, &uvs[i], sizeof(uvs[i]));
			memcpy(out + kFlatColor, &mFinalColor32, sizeof(mFinalColor32));
		} else {
			memcpy(out + kWidePos, positions[i], sizeof(positions[i]));
			memcpy(out + kWideUV, &uvs[i], sizeof(uvs[i]));
			memcpy(out + kWideColor, &mFinalColor32, sizeof(mFinalColor32));
		}
	}
	++record.mRuns.back().mQuads;
	++record.mQuads;
}

void KOVAGfxDevice::AppendFlatQuads(const uint8_t* quads, uint32_t count) {
	constexpr uint32_t quadBytes = 4 * kFlatStride;
	while (count) {
		if (mQuadBatch && mQuadsFlat) {
			// The flat quad batch takes whole quads as they are kept; a full one is drawn
			// and a new flat one started, as MakeRoomForQuad does for the quad that does not fit.
			uint32_t room = (mSize - mTop) / quadBytes;
			if (room == 0) {
				DrawPending();
				EmptyBatch();
				StartQuadBatch(true);
				continue;
			}
			uint32_t taken = room < count ? room : count;
			memcpy(mBuffer + mTop, quads, taken * quadBytes);
			mQuadColors = 0;  // their colours are not looked at: the batch counts as not opaque
			mTop += taken * quadBytes;
			mPrimTop = mTop;
			mPrimCount += 2 * taken;
			quads += taken * quadBytes;
			count -= taken;
			continue;
		}
		// No quad batch yet, or a wide one: this quad as WriteIndexedQuad writes it.
		float positions[4][4];
		USMetaVec2D<float> uvs[4];
		uint32_t color = 0;
		for (int i = 0; i < 4; ++i) {
			const uint8_t* corner = quads + i * kFlatStride;
			memcpy(positions[i], corner + kFlatPos, kFlatPosBytes);
			memcpy(&positions[i][2], kFlatZW, sizeof(kFlatZW));
			memcpy(&uvs[i], corner + kFlatUV, sizeof(uvs[i]));
			memcpy(&color, corner + kFlatColor, sizeof(color));
		}
		WriteIndexedQuad(positions, uvs, color);
		mQuadColors &= color;  // after the write, which may have begun a new batch
		quads += quadBytes;
		--count;
	}
}

void KOVAGfxDevice::ReplayQuads(const KOVAQuadRecord& record) {
	const uint8_t* bytes = record.mBytes.data();
	for (const KOVAQuadRecord::Run& run : record.mRuns) {
		SetTexture(run.mTexture);
		const uint8_t* quads = bytes + run.mOffset;
		if (!QuadsIndexable()) return;  // the caller's set-up is not the one recorded under
		if (run.mFlat) {
			AppendFlatQuads(quads, run.mQuads);
			continue;
		}
		for (uint32_t q = 0; q < run.mQuads; ++q, quads += 4 * kQuadStride) {
			float positions[4][4];
			USMetaVec2D<float> uvs[4];
			uint32_t color = 0;
			for (int i = 0; i < 4; ++i) {
				const uint8_t* corner = quads + i * kQuadStride;
				memcpy(positions[i], corner + kWidePos, sizeof(positions[i]));
				memcpy(&uvs[i], corner + kWideUV, sizeof(uvs[i]));
				memcpy(&color, corner + kWideColor, sizeof(color));
			}
			WriteIndexedQuad(positions, uvs, color);
			mQuadColors &= color;  // after the write, which may have begun a new batch
		}
	}
}

bool KOVAGfxDevice::TakesQuads() const { return QuadsIndexable(); }

void KOVAGfxDevice::GetQuadState(QuadState& state) const {
	static_assert(sizeof(QuadState) == 3 * sizeof(USMetaMatrix4x4<float>) + 4, "no padding: compared byte by byte");
	state.mWorld = mVertexTransforms[VTX_WORLD_TRANSFORM];
	state.mRest = mCpuVertexTransformMtx;
	state.mUV = mUVTransform;
	state.mSteps[0] = mCpuWorldStep;
	state.mSteps[1] = mCpuRestStep;
	state.mSteps[2] = mCpuVertexTransform;
	state.mSteps[3] = mCpuUVTransform;
}

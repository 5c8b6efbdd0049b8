// KOVAGfxDeviceBatch.cpp: the device's vertex batch: one 32 KB buffer of client-side vertex
// data that collects primitives of one kind and one vertex format, drawn by one glDrawArrays
// when the kind, the format or any drawing state changes, or when the buffer is full.
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <cstring>

void KOVAGfxDevice::Flush() {
	++mFlushCount;
	DrawPending();
	ResetBatch();
}

void KOVAGfxDevice::DrawPending() {
	// Without shaders the attribute arrays were never bound: there is nothing to draw with.
	if (!mVertexFormat || !mIsProgrammable) return;
	uint32_t stride = mVertexFormat->GetVertexSize();
	if (stride == 0) return;
	uint32_t count = mPrimSize ? mPrimSize * mPrimCount : mTop / stride;
	if (count == 0) return;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (mQuadBatch) {
		// The element buffer is bound for this draw only: meshes and other code draw with
		// their own indices, or none.
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mQuadIndices);
		gl.DrawElements(mPrimType, (GLsizei)count, GL_UNSIGNED_SHORT, nullptr);
		gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	} else {
		gl.DrawArrays(mPrimType, 0, (GLsizei)count);
	}
	++mDrawCount;
}

void KOVAGfxDevice::ClearVertexFormat() {
	Flush();
	if (mVertexFormat && mIsProgrammable) mVertexFormat->Unbind();
	mVertexFormat = nullptr;
	mVertexFormatBuffer = nullptr;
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
	mVertexPresetID = presetID;
	mVertexPresetFormat = format;
}

//----------------------------------------------------------------//
// Primitives

void KOVAGfxDevice::ChangePrimitiveType(uint32_t primType) {
	DrawPending();
	ResetBatch();
	mPrimType = primType;
	switch (primType) {
		case GL_TRIANGLES: mPrimSize = 3; break;
		case GL_LINES: mPrimSize = 2; break;
		default: mPrimSize = 0; break;
	}
	UpdatePrimLimits();
}

void KOVAGfxDevice::ReservePrimitive() {
	// A primitive written vertex by vertex lands after the quads as six vertices each.
	if (mQuadBatch) ExpandQuadBatch();
	mQuadsAsTriangles = false;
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
	ResetBatch();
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
	float* out = (float*)(mBuffer + mTop);
	if (mCpuVertexTransform) {
		const float* m = mCpuVertexTransformMtx.m;
		out[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
		out[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
		out[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
		out[3] = x * m[3] + y * m[7] + z * m[11] + w * m[15];
	} else {
		out[0] = x;
		out[1] = y;
		out[2] = z;
		out[3] = w;
	}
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

/// Whether every corner of a quad lies within the clip volume (-w <= x, y, z <= w, w >= 0),
/// where the driver need not clip it; a vector of four lanes a corner. The sprite path writes
/// clip-space positions; where a shader moves them further, this only chooses between two
/// ways of drawing the same triangles.
inline bool QuadInClipVolume(const float (*positions)[4]) {
	typedef float Lanes __attribute__((vector_size(16)));
	typedef int32_t Masks __attribute__((vector_size(16)));
	const Masks kMagnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
	Masks outside = {0, 0, 0, 0};
	for (int i = 0; i < 4; ++i) {
		Masks bits;
		memcpy(&bits, positions[i], sizeof(bits));
		bits &= kMagnitude;
		Lanes magnitude;
		memcpy(&magnitude, &bits, sizeof(magnitude));
		const float w = positions[i][3];
		const Lanes ws = {w, w, w, w};
		// Lane 3 compares |w| with w: set when w < 0, where the corner is outside as well.
		outside |= magnitude > ws;
	}
	return (outside[0] | outside[1] | outside[2] | outside[3]) == 0;
}

}  // namespace

bool KOVAGfxDevice::CanStartQuadBatch() {
	if (!KOVAShortCuts::On() || mPrimBytes != 3 * 28 || mPrimDropping || (mPrimCount & 1) || mPrimCount + 2 > mMaxPrims) {
		return false;
	}
	if (mPrimCount && !mQuadsAsTriangles) return false;  // triangles of their own are in the batch
	if (!mQuadIndices) {
		if (!MakeQuadIndices()) return false;
	}
	if (mPrimCount) FoldQuadsAsTriangles();
	return true;
}

bool KOVAGfxDevice::MakeQuadIndices() {
	if (mQuadIndicesRefused || !mHasContext || !mIsProgrammable || mMaxPrims < 2) return false;
	// One index list for the fullest batch: (0, 3, 2, 0, 2, 1) + 4q for each quad q. The
	// batch's vertex count stays below 65,536, so 16-bit indices reach every vertex.
	const uint32_t count = mMaxPrims / 2 * 6;
	USLeanArray<uint16_t> indices;
	indices.Init(count);
	for (uint32_t i = 0; i < count; ++i) indices[i] = (uint16_t)QuadIndex(i);
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	GLuint name = 0;
	gl.GenBuffers(1, &name);
	if (!name) {
		mQuadIndicesRefused = true;
		return false;
	}
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
	gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)count * 2, indices.Data(), GL_STATIC_DRAW);
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	mQuadIndices = name;
	return true;
}

void KOVAGfxDevice::ExpandQuadBatch() {
	constexpr uint32_t kStride = 28;
	static const int kOrder[6] = {0, 3, 2, 0, 2, 1};
	const uint32_t quads = mPrimCount / 2;
	// From the last quad down: each one's six vertices start at or after its four, and
	// below the next one's six.
	for (uint32_t q = quads; q-- > 0;) {
		uint8_t corners[4 * kStride];
		memcpy(corners, mBuffer + q * 4 * kStride, sizeof(corners));
		uint8_t* out = mBuffer + q * 6 * kStride;
		for (int i = 0; i < 6; ++i) memcpy(out + i * kStride, corners + kOrder[i] * kStride, kStride);
	}
	mTop = mPrimTop = quads * 6 * kStride;
	mQuadBatch = false;
}

void KOVAGfxDevice::FoldQuadsAsTriangles() {
	constexpr uint32_t kStride = 28;
	// Corners 0 to 3 stand at vertices 0, 5, 2 and 1 of a quad's six (0, 3, 2, 0, 2, 1).
	static const int kVertexOfCorner[4] = {0, 5, 2, 1};
	const uint32_t quads = mPrimCount / 2;
	// From the first quad up: each one's four vertices start at or before its six, and after
	// the quad before's four.
	for (uint32_t q = 0; q < quads; ++q) {
		const uint8_t* six = mBuffer + q * 6 * kStride;
		uint8_t corners[4 * kStride];
		for (int i = 0; i < 4; ++i) memcpy(corners + i * kStride, six + kVertexOfCorner[i] * kStride, kStride);
		memcpy(mBuffer + q * 4 * kStride, corners, sizeof(corners));
	}
	mTop = mPrimTop = quads * 4 * kStride;
	mQuadsAsTriangles = false;
	mQuadBatch = true;
}

void KOVAGfxDevice::WriteQuad(const float (*positions)[4], const USMetaVec2D<float>* uvs) {
	static const int kOrder[6] = {0, 3, 2, 0, 2, 1};
	constexpr uint32_t kStride = 28;  // preset 1: position, UV, colour

	// Four vertices a quad, drawn by index, once a quad of the batch crosses the clip volume:
	// the quad that fills the batch draws it, as its second triangle would. Most quads join a
	// quad batch already open, or lie inside the volume.
	const bool shortCuts = KOVAShortCuts::On();
	if ((mQuadBatch && mPrimCount + 2 <= mMaxPrims && !mPrimDropping && shortCuts) ||
	    (!mQuadBatch && shortCuts && !QuadInClipVolume(positions) && CanStartQuadBatch())) {
		uint8_t* out = mBuffer + mTop;
		const uint32_t color = mFinalColor32;  // a local: the stores below cannot change it
		for (int i = 0; i < 4; ++i, out += kStride) {
			memcpy(out, positions[i], 16);
			memcpy(out + 16, &uvs[i], 8);
			memcpy(out + 24, &color, 4);
		}
		mTop += 4 * kStride;
		mPrimTop = mTop;
		mPrimCount += 2;
		mQuadBatch = true;
		if (mPrimCount >= mMaxPrims) {
			DrawPending();
			ResetBatch();
		}
		return;
	}
	// Both triangles at once when they fit and do not fill the batch (the triangle that
	// fills it is closed on its own, which draws the batch).
	if (KOVAShortCuts::On() && mPrimBytes == 3 * kStride && mPrimCount + 2 < mMaxPrims && !mPrimDropping) {
		uint8_t* out = mBuffer + mTop;
		const uint32_t color = mFinalColor32;  // a local: the stores below cannot change it
		// Whole fields at a time (16 bytes of position, 8 of UV): the same bytes as float by
		// float, in a few moves.
		for (int i = 0; i < 6; ++i, out += kStride) {
			int corner = kOrder[i];
			memcpy(out, positions[corner], 16);
			memcpy(out + 16, &uvs[corner], 8);
			memcpy(out + 24, &color, 4);
		}
		mQuadsAsTriangles |= (mPrimCount == 0);
		mTop += 6 * kStride;
		mPrimTop = mTop;
		mPrimCount += 2;
		return;
	}
	for (int triangle = 0; triangle < 2; ++triangle) {
		ReservePrimitive();
		for (int i = 0; i < 3; ++i) {
			int corner = kOrder[triangle * 3 + i];
			if (!CanWrite(kStride)) break;
			float vertex[6] = {positions[corner][0], positions[corner][1], positions[corner][2], positions[corner][3],
			                   uvs[corner].mX, uvs[corner].mY};
			memcpy(mBuffer + mTop, vertex, sizeof(vertex));
			memcpy(mBuffer + mTop + 24, &mFinalColor32, 4);
			mTop += kStride;
		}
		EndPrimitive();
	}
}

void KOVAGfxDevice::EmitQuad(USMetaVec4D<float>* positions, USMetaVec2D<float>* uvs) {
	if (mCpuVertexTransform) mCpuVertexTransformMtx.TransformQuad(positions);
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
	// The most common quad: (x, y, 0, 1) through the processor matrix without the z and w
	// terms; the same numbers EmitQuad gives.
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
		const float* mtx = mCpuVertexTransformMtx.m;
		const float m[8] = {mtx[0], mtx[1], mtx[2], mtx[3], mtx[4], mtx[5], mtx[6], mtx[7]};
		const float t[4] = {mtx[12], mtx[13], mtx[14], mtx[15]};
		for (int i = 0; i < 4; ++i) {
			float x = corners[i].mX, y = corners[i].mY;
			positions[i][0] = x * m[0] + y * m[4] + t[0];
			positions[i][1] = x * m[1] + y * m[5] + t[1];
			positions[i][2] = x * m[2] + y * m[6] + t[2];
			positions[i][3] = x * m[3] + y * m[7] + t[3];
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
	// The sprite path: corners moved and scaled in the plane z = zOff, then the full product
	// of the processor matrix term by term in EmitQuad's order (w = 1), so the numbers are
	// EmitQuad's without going through the homogeneous scratch quad.
	if (!KOVAShortCuts::On()) {
		for (int i = 0; i < 4; ++i) {
			mQuadPositions[i].Init(xOff + xScale * corners[i].mX, yOff + yScale * corners[i].mY, zOff, 1.0f);
			mQuadUVs[i] = uvs[i];
		}
		EmitQuad(mQuadPositions, mQuadUVs);
		return;
	}
	float positions[4][4];
	if (mCpuVertexTransform) {
		const float* m = mCpuVertexTransformMtx.m;
		for (int i = 0; i < 4; ++i) {
			float x = xOff + xScale * corners[i].mX;
			float y = yOff + yScale * corners[i].mY;
			positions[i][0] = m[USMetaMatrix4x4<float>::C0_R0] * x + m[USMetaMatrix4x4<float>::C1_R0] * y +
			                  m[USMetaMatrix4x4<float>::C2_R0] * zOff + m[USMetaMatrix4x4<float>::C3_R0] * 1.0f;
			positions[i][1] = m[USMetaMatrix4x4<float>::C0_R1] * x + m[USMetaMatrix4x4<float>::C1_R1] * y +
			                  m[USMetaMatrix4x4<float>::C2_R1] * zOff + m[USMetaMatrix4x4<float>::C3_R1] * 1.0f;
			positions[i][2] = m[USMetaMatrix4x4<float>::C0_R2] * x + m[USMetaMatrix4x4<float>::C1_R2] * y +
			                  m[USMetaMatrix4x4<float>::C2_R2] * zOff + m[USMetaMatrix4x4<float>::C3_R2] * 1.0f;
			positions[i][3] = m[USMetaMatrix4x4<float>::C0_R3] * x + m[USMetaMatrix4x4<float>::C1_R3] * y +
			                  m[USMetaMatrix4x4<float>::C2_R3] * zOff + m[USMetaMatrix4x4<float>::C3_R3] * 1.0f;
		}
	} else {
		for (int i = 0; i < 4; ++i) {
			positions[i][0] = xOff + xScale * corners[i].mX;
			positions[i][1] = yOff + yScale * corners[i].mY;
			positions[i][2] = zOff;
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

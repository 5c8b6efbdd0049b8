// KOVAGfxDeviceBatch.cpp: the device's vertex batch: one 32 KB buffer of client-side vertex
// data that collects primitives of one kind and one vertex format, drawn by one glDrawArrays
// when the kind, the format or any drawing state changes, or when the buffer is full.
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <core/log/KOVALogMgr.h>
#include <cstring>

void KOVAGfxDevice::Flush() {
	++mFlushCount;
	DrawPending();
	mTop = 0;
	mPrimTop = 0;
	mPrimCount = 0;
	mPrimDropping = mPrimOverflowed = false;
}

void KOVAGfxDevice::DrawPending() {
	// Without shaders the attribute arrays were never bound: there is nothing to draw with.
	if (!mVertexFormat || !mIsProgrammable) return;
	uint32_t stride = mVertexFormat->GetVertexSize();
	if (stride == 0) return;
	uint32_t count = mPrimSize ? mPrimSize * mPrimCount : mTop / stride;
	if (count == 0) return;
	KOVAGLBackend::Get().DrawArrays(mPrimType, 0, (GLsizei)count);
	++mDrawCount;
}

void KOVAGfxDevice::ClearVertexFormat() {
	Flush();
	if (mVertexFormat && mIsProgrammable) mVertexFormat->Unbind();
	mVertexFormat = nullptr;
	mVertexFormatBuffer = nullptr;
}

void KOVAGfxDevice::SetVertexFormat(KOVAVertexFormat* format, void* data) {
	if (format == mVertexFormat && data == mVertexFormatBuffer) return;
	ClearVertexFormat();
	mVertexFormat = format;
	if (format && data && mIsProgrammable) format->Bind(data);
	mVertexFormatBuffer = data;
}

//----------------------------------------------------------------//
// Primitives

void KOVAGfxDevice::SetPrimitiveType(uint32_t primType) {
	if (primType == mPrimType) return;
	DrawPending();
	mTop = mPrimTop = mPrimCount = 0;
	mPrimDropping = mPrimOverflowed = false;
	mPrimType = primType;
	switch (primType) {
		case GL_TRIANGLES: mPrimSize = 3; break;
		case GL_LINES: mPrimSize = 2; break;
		default: mPrimSize = 0; break;
	}
}

void KOVAGfxDevice::ReservePrimitive() {
	mPrimDropping = false;
	mPrimOverflowed = false;
	uint32_t stride = mVertexFormat ? mVertexFormat->GetVertexSize() : 0;
	if (stride == 0) {
		// Without a layout there is no vertex size to reserve by: the primitive is refused
		// and its writes are dropped.
		mPrimDropping = true;
		mPrimTop = mTop;
		return;
	}
	if (mPrimSize == 0) return;
	uint32_t primBytes = mPrimSize * stride;
	mMaxPrims = mSize / primBytes;
	if (mMaxPrims == 0 || mTop + primBytes > mSize) {
		mPrimDropping = true;
		mPrimTop = mTop;
		return;
	}
	mPrimTop = mTop + primBytes;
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
	mTop = mPrimTop = mPrimCount = 0;
	mPrimDropping = mPrimOverflowed = false;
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

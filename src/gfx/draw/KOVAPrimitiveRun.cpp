// KOVAPrimitiveRun.cpp: splitting long vertex runs across draws of the device's batch.
#include <gfx/draw/KOVAPrimitiveRun.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/vertex/KOVAVertexFormat.h>

namespace {

uint32_t GroupSize(uint32_t primType) {
	switch (primType) {
		case GL_LINES: return 2;
		case GL_TRIANGLES: return 3;
		default: return 0;
	}
}

/// Vertices a split piece starts with, carried over from the piece before.
uint32_t CarriedVertices(uint32_t primType) {
	switch (primType) {
		case GL_LINE_STRIP: return 1;
		case GL_TRIANGLE_STRIP:
		case GL_TRIANGLE_FAN: return 2;
		default: return 0;
	}
}

/// Vertices of the bound layout that fit in the batch from its cursor.
uint32_t BatchRoom(const KOVAGfxDevice& device) {
	const KOVAVertexFormat* format = device.GetVertexFormat();
	uint32_t stride = format ? format->GetVertexSize() : 0;
	uint32_t cursor = device.GetWriteCursor();
	if (stride == 0 || cursor >= KOVAGfxDevice::BATCH_SIZE) return 0;
	return (KOVAGfxDevice::BATCH_SIZE - cursor) / stride;
}

} // namespace

KOVAPrimitiveRun::KOVAPrimitiveRun(KOVAGfxDevice& device, uint32_t primType, uint32_t count)
    : mDevice(device), mPrimType(primType), mGroupSize(GroupSize(primType)) {
	if (primType == GL_LINE_LOOP) {
		// A loop cannot go on in a second draw: when it may not fit, it is drawn as a
		// strip that returns to its first vertex.
		const KOVAVertexFormat* format = device.GetVertexFormat();
		uint32_t stride = format ? format->GetVertexSize() : 0;
		uint32_t room = stride ? KOVAGfxDevice::BATCH_SIZE / stride : 0;
		if (count == UNKNOWN_COUNT || count > room) {
			mPrimType = GL_LINE_STRIP;
			mCloseLoop = true;
		}
	}
}

KOVAPrimitiveRun::~KOVAPrimitiveRun() { End(); }

void KOVAPrimitiveRun::Begin() {
	mDevice.BeginPrimitive(mPrimType);
	mRoom = BatchRoom(mDevice);
	if (mPrimType == GL_TRIANGLE_STRIP) mRoom &= ~1u;  // split at an even count: the winding holds
	mWritten = 0;
	mOpen = true;
}

void KOVAPrimitiveRun::Emit(const Vertex& v) {
	mDevice.WriteVertex(v.mX, v.mY, v.mZ, 1.0f);
	mDevice.WritePenColor();
	++mWritten;
}

void KOVAPrimitiveRun::Split() {
	mDevice.EndPrimitive();  // draws the piece
	Begin();
	switch (mPrimType) {
		case GL_LINE_STRIP: Emit(mLast[1]); break;
		case GL_TRIANGLE_STRIP:
			Emit(mLast[0]);
			Emit(mLast[1]);
			break;
		case GL_TRIANGLE_FAN:
			Emit(mFirst);
			Emit(mLast[1]);
			break;
		default: break;
	}
}

void KOVAPrimitiveRun::Write(float x, float y, float z) {
	if (mEnded) return;
	Vertex v = {x, y, z};

	if (mGroupSize) {
		mGroup[mWritten++] = v;
		++mTotal;
		if (mWritten < mGroupSize) return;
		mDevice.BeginPrimitive(mPrimType);
		for (uint32_t i = 0; i < mGroupSize; ++i) Emit(mGroup[i]);
		mDevice.EndPrimitive();
		mWritten = 0;
		return;
	}

	if (!mOpen) Begin();
	// Without room beyond the carried vertices a split would not get further: the device
	// then cuts the primitive at the batch end as it does for any writer.
	if (mWritten >= mRoom && mRoom > CarriedVertices(mPrimType) + 1) Split();
	if (mTotal == 0) mFirst = v;
	mLast[0] = mLast[1];
	mLast[1] = v;
	++mTotal;
	Emit(v);
}

void KOVAPrimitiveRun::End() {
	if (mEnded) return;
	if (mOpen && mCloseLoop && mTotal > 1) {
		if (mWritten >= mRoom && mRoom > CarriedVertices(mPrimType) + 1) Split();
		Emit(mFirst);
	}
	if (mOpen) mDevice.EndPrimitive();
	mOpen = false;
	mEnded = true;
}

// USBlockStream.cpp: reads and writes within a fixed caller-owned buffer.
#include <core/streams/USBlockStream.h>
#include <cstring>

USBlockStream::USBlockStream() : mBuffer(nullptr), mCursor(0), mLength(0), mCapacity(0) {}

USBlockStream::~USBlockStream() {}

void USBlockStream::SetBuffer(void* buffer, uint32_t capacity, uint32_t length) {
	mBuffer = (uint8_t*)buffer;
	mCapacity = buffer ? capacity : 0;
	mLength = length < mCapacity ? length : mCapacity;
	mCursor = 0;
}

void USBlockStream::SetLength(uint32_t length) { mLength = length < mCapacity ? length : mCapacity; }

uint32_t USBlockStream::GetCaps() { return mBuffer ? (CAN_READ | CAN_WRITE | CAN_SEEK) : 0; }
uint32_t USBlockStream::GetCursor() { return mCursor; }
uint32_t USBlockStream::GetLength() { return mLength; }

uint32_t USBlockStream::ReadBytes(void* buffer, uint32_t size) {
	// The length may have been set below the cursor: then there is nothing to read.
	if (!mBuffer || mCursor >= mLength) return 0;
	uint32_t n = mLength - mCursor;
	if (size < n) n = size;
	if (n == 0) return 0;
	memcpy(buffer, mBuffer + mCursor, n);
	mCursor += n;
	return n;
}

int USBlockStream::SetCursor(uint32_t position) {
	mCursor = position;
	return 0;
}

uint32_t USBlockStream::WriteBytes(const void* buffer, uint32_t size) {
	// The cursor setter does not check bounds, so a cursor past the capacity writes nothing.
	if (!mBuffer || mCursor >= mCapacity) return 0;
	uint32_t n = mCapacity - mCursor;
	if (size < n) n = size;
	if (n == 0) return 0;
	memcpy(mBuffer + mCursor, buffer, n);
	mCursor += n;
	if (mCursor > mLength) mLength = mCursor;
	return n;
}

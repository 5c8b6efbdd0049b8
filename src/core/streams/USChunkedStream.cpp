// USChunkedStream.cpp: chunk table growth and copies that cross chunk boundaries.
#include <core/streams/USChunkedStream.h>
#include <core/files/heap.h>
#include <cstdint>
#include <cstring>

USChunkedStream::USChunkedStream()
	: mChunkSize(DEFAULT_CHUNK_SIZE), mChunkCount(0), mChunks(nullptr), mCursor(0), mLength(0) {}

USChunkedStream::~USChunkedStream() { Clear(); }

void USChunkedStream::Clear() {
	for (uint32_t i = 0; i < mChunkCount; ++i) heap_free(mChunks[i]);
	heap_free(mChunks);
	mChunks = nullptr;
	mChunkCount = 0;
	mCursor = 0;
	mLength = 0;
}

void USChunkedStream::Reset(uint32_t chunkSize) {
	Clear();
	mChunkSize = chunkSize ? chunkSize : DEFAULT_CHUNK_SIZE;
}

bool USChunkedStream::Reserve(uint32_t size) {
	if (mLength >= size) return true;
	uint64_t needed = (uint64_t)size / mChunkSize + 1;
	if (mChunkCount >= needed) return true;
	if (needed > UINT32_MAX) return false;
	uint8_t** table = (uint8_t**)heap_malloc(sizeof(uint8_t*) * (size_t)needed);
	if (!table) return false;
	if (mChunkCount) memcpy(table, mChunks, sizeof(uint8_t*) * mChunkCount);
	heap_free(mChunks);
	mChunks = table;
	// Zero-filled, so a gap left by moving the cursor past the end reads as zeros. A chunk
	// that cannot be had ends the growth: the chunks made so far stay counted.
	while (mChunkCount < needed) {
		uint8_t* chunk = (uint8_t*)heap_calloc(1, mChunkSize);
		if (!chunk) return false;
		mChunks[mChunkCount++] = chunk;
	}
	return true;
}

uint32_t USChunkedStream::GetCaps() { return CAN_READ | CAN_WRITE | CAN_SEEK; }
uint32_t USChunkedStream::GetCursor() { return mCursor; }
uint32_t USChunkedStream::GetLength() { return mLength; }

int USChunkedStream::SetCursor(uint32_t position) {
	mCursor = position;
	return 0;
}

uint32_t USChunkedStream::ReadBytes(void* buffer, uint32_t size) {
	// The cursor setter does not check bounds: a cursor at or past the length reads nothing.
	if (mCursor >= mLength) return 0;
	uint32_t n = mLength - mCursor;
	if (size < n) n = size;
	if (n == 0) return 0;
	uint8_t* out = (uint8_t*)buffer;
	uint32_t done = 0;
	while (done < n) {
		uint32_t position = mCursor + done;
		uint32_t offset = position % mChunkSize;
		uint32_t span = mChunkSize - offset;
		if (span > n - done) span = n - done;
		memcpy(out + done, mChunks[position / mChunkSize] + offset, span);
		done += span;
	}
	mCursor += n;
	return n;
}

uint32_t USChunkedStream::WriteBytes(const void* buffer, uint32_t size) {
	if (size == 0) return 0;
	// Refuse an end that would wrap around 2^32 or reach the unknown-length value.
	uint64_t end = (uint64_t)mCursor + size;
	if (end >= UNKNOWN_SIZE) return 0;
	if (!Reserve((uint32_t)end)) return 0;  // no memory for it: nothing is written
	const uint8_t* in = (const uint8_t*)buffer;
	uint32_t done = 0;
	while (done < size) {
		uint32_t position = mCursor + done;
		uint32_t offset = position % mChunkSize;
		uint32_t span = mChunkSize - offset;
		if (span > size - done) span = size - done;
		memcpy(mChunks[position / mChunkSize] + offset, in + done, span);
		done += span;
	}
	mCursor = (uint32_t)end;
	if (mCursor > mLength) mLength = mCursor;
	return size;
}

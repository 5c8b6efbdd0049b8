// USChunkedStream.cpp: chunk table growth and copies that cross chunk boundaries.
#include <core/streams/USChunkedStream.h>
#include <core/files/heap.h>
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
	mChunkSize = (chunkSize && chunkSize <= MAX_CHUNK_SIZE) ? chunkSize : DEFAULT_CHUNK_SIZE;
}

bool USChunkedStream::GrowTable(uint64_t count) {
	if (count <= mChunkCount) return true;
	if (count > MAX_CHUNKS) return false;
	uint8_t** table = (uint8_t**)heap_malloc(sizeof(uint8_t*) * (size_t)count);
	if (!table) return false;
	if (mChunkCount) memcpy(table, mChunks, sizeof(uint8_t*) * mChunkCount);
	for (uint64_t i = mChunkCount; i < count; ++i) table[i] = nullptr;
	heap_free(mChunks);
	mChunks = table;
	mChunkCount = (uint32_t)count;
	return true;
}

bool USChunkedStream::Reserve(uint32_t size) {
	if (mLength >= size) return true;
	if (size > MAX_RESERVE) return false;
	uint32_t oldCount = mChunkCount;
	uint64_t needed = (uint64_t)size / mChunkSize + 1;
	if (!GrowTable(needed)) return false;
	for (uint64_t i = 0; i < needed; ++i) {
		if (mChunks[i]) continue;
		// Zero-filled, so a gap left by moving the cursor past the end reads as zeros.
		mChunks[i] = (uint8_t*)heap_calloc(1, mChunkSize);
		if (!mChunks[i]) {
			// Give back what this call took; the stream stays as it was.
			for (uint64_t j = oldCount; j < needed; ++j) {
				heap_free(mChunks[j]);
				mChunks[j] = nullptr;
			}
			return false;
		}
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
		const uint8_t* chunk = mChunks[position / mChunkSize];
		if (chunk) {
			memcpy(out + done, chunk + offset, span);
		} else {
			memset(out + done, 0, span);  // never written: a gap
		}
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
	if (!GrowTable(end / mChunkSize + 1)) return 0;
	const uint8_t* in = (const uint8_t*)buffer;
	uint32_t done = 0;
	while (done < size) {
		uint32_t position = mCursor + done;
		uint32_t offset = position % mChunkSize;
		uint32_t span = mChunkSize - offset;
		if (span > size - done) span = size - done;
		uint8_t*& chunk = mChunks[position / mChunkSize];
		if (!chunk) chunk = (uint8_t*)heap_calloc(1, mChunkSize);
		if (!chunk) break;  // out of memory: keep what was written
		memcpy(chunk + offset, in + done, span);
		done += span;
	}
	mCursor += done;
	if (mCursor > mLength) mLength = mCursor;
	return done;
}

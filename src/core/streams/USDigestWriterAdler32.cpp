// USDigestWriterAdler32.cpp: Adler-32 through zlib.
#include <core/streams/USDigestWriterAdler32.h>
#include <zlib.h>
#include <cstring>

// Keeps a running Adler-32 through zlib and rewrites the result bytes after each update, so
// finishing has nothing left to compute.
USDigestWriterAdler32::USDigestWriterAdler32() : mValue(1), mResult{} {}
USDigestWriterAdler32::~USDigestWriterAdler32() { Close(); }

void USDigestWriterAdler32::DigestFinish() {}

void USDigestWriterAdler32::DigestStart() {
	mValue = 1;
	for (uint8_t& b : mResult) b = 0;
}

uint32_t USDigestWriterAdler32::DigestBlockSize() { return 1; }
uint32_t USDigestWriterAdler32::DigestChecksum() { return mValue; }
const uint8_t* USDigestWriterAdler32::DigestBytes() { return mResult; }
uint32_t USDigestWriterAdler32::DigestSize() { return 4; }

USDigestWriter* USDigestWriterAdler32::DigestCopy() {
	USDigestWriterAdler32* copy = new USDigestWriterAdler32();
	copy->mValue = mValue;
	memcpy(copy->mResult, mResult, sizeof(mResult));
	return copy;
}

void USDigestWriterAdler32::DigestUpdate(const void* bytes, uint32_t size) {
	mValue = (uint32_t)adler32(mValue, (const Bytef*)bytes, size);
	// The shifts are 24, 16, 8 and 0, independent of the machine's byte order: after "abc" mValue
	// is 0x024D0127 and mResult holds 02 4D 01 27.
	for (int i = 0; i < 4; ++i) mResult[i] = (uint8_t)(mValue >> (24 - 8 * i));
}

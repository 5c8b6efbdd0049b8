// USDigestWriterCRC32.cpp: CRC-32 with the reflected polynomial 0xEDB88320, by table or zlib.
#include <core/streams/USDigestWriterCRC32.h>
#include <zlib.h>
#include <cstring>

namespace {

// Computes CRC-32 over the written bytes, either with a 256-entry table built at compile time or
// with zlib. Both paths leave the finished checksum in mValue, so one can continue where the other
// stopped. Each update also refreshes the result bytes.
struct CrcTable {
	uint32_t value[256] = {};
	constexpr CrcTable() {
		for (uint32_t n = 0; n < 256; ++n) {
			uint32_t c = n;
			// One step per bit, lowest first: for n = 128 seven plain shifts leave 1 and the
			// eighth gives 0xEDB88320.
			for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
			value[n] = c;
		}
	}
};

constexpr CrcTable kCrcTable;

}  // namespace

USDigestWriterCRC32::USDigestWriterCRC32() : mMode(TABLE), mValue(0), mResult{} {}
USDigestWriterCRC32::~USDigestWriterCRC32() { Close(); }

void USDigestWriterCRC32::DigestFinish() {}

void USDigestWriterCRC32::DigestStart() {
	mValue = 0;
	for (uint8_t& b : mResult) b = 0;
}

uint32_t USDigestWriterCRC32::DigestBlockSize() { return 1; }
uint32_t USDigestWriterCRC32::DigestChecksum() { return mValue; }
const uint8_t* USDigestWriterCRC32::DigestBytes() { return mResult; }
uint32_t USDigestWriterCRC32::DigestSize() { return 4; }

USDigestWriter* USDigestWriterCRC32::DigestCopy() {
	USDigestWriterCRC32* copy = new USDigestWriterCRC32();
	copy->mMode = mMode;
	copy->mValue = mValue;
	memcpy(copy->mResult, mResult, sizeof(mResult));
	return copy;
}

void USDigestWriterCRC32::DigestUpdate(const void* bytes, uint32_t size) {
	const uint8_t* p = (const uint8_t*)bytes;
	if (mMode == TABLE) {
		// The table loop works on the inverted value; undoing the final inversion resumes the
		// previous call, and a fresh 0 becomes 0xFFFFFFFF.
		uint32_t c = ~mValue;
		for (uint32_t i = 0; i < size; ++i) c = kCrcTable.value[(c ^ p[i]) & 0xFF] ^ (c >> 8);
		mValue = ~c;
	} else if (mMode == ZLIB) {
		mValue = (uint32_t)crc32(mValue, p, size);
	}
	for (int i = 0; i < 4; ++i) mResult[i] = (uint8_t)(mValue >> (24 - 8 * i));
}

// USDigestWriterWhirlpool.cpp: feeds writes to the Whirlpool state, counting bits in 64 bits.
#include <core/streams/USDigestWriterWhirlpool.h>
#include <core/files/heap.h>
#include <openssl/crypto.h>
#include <cstring>

// Hashes written bytes with the engine's Whirlpool functions, on a heap state that start
// initialises, updates feed and finish turns into the result bytes.
USDigestWriterWhirlpool::USDigestWriterWhirlpool()
	: mState((WhirlpoolState*)heap_calloc(1, sizeof(WhirlpoolState))), mResult{} {}

USDigestWriterWhirlpool::~USDigestWriterWhirlpool() {
	Close();
	if (mState) {
		// After an HMAC the state derives from the key, so it is wiped before being freed; Close
		// runs earlier because finishing still needs it.
		OPENSSL_cleanse(mState, sizeof(WhirlpoolState));
		heap_free(mState);
	}
}

void USDigestWriterWhirlpool::DigestFinish() {
	if (mState) whirlpool_finish(mState, mResult);
}

void USDigestWriterWhirlpool::DigestStart() {
	if (mState) whirlpool_init(mState);
	memset(mResult, 0, sizeof(mResult));
}

uint32_t USDigestWriterWhirlpool::DigestBlockSize() { return WHIRLPOOL_BLOCK_BYTES; }
const uint8_t* USDigestWriterWhirlpool::DigestBytes() { return mResult; }
uint32_t USDigestWriterWhirlpool::DigestSize() { return WHIRLPOOL_DIGEST_BYTES; }

USDigestWriter* USDigestWriterWhirlpool::DigestCopy() {
	USDigestWriterWhirlpool* copy = new USDigestWriterWhirlpool();
	if (mState && copy->mState) memcpy(copy->mState, mState, sizeof(WhirlpoolState));
	return copy;
}

void USDigestWriterWhirlpool::DigestUpdate(const void* bytes, uint32_t size) {
	// whirlpool_add takes a length in bits. Widening before the multiplication matters: 0x20000000
	// bytes are 2^32 bits, which would wrap to 0 in 32 bits.
	if (mState) whirlpool_add((const uint8_t*)bytes, (uint64_t)size * 8, mState);
}

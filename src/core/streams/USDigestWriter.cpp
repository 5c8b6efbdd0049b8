// USDigestWriter.cpp: the stream side of the hash writers and HMAC on top of any digest.
#include <core/streams/USDigestWriter.h>
#include <core/files/heap.h>
#include <openssl/crypto.h>
#include <cstring>

namespace {
constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5C;
}  // namespace

USDigestWriter::USDigestWriter()
	: mOpen(false), mWritten(false), mTarget(nullptr), mHMACKey(nullptr), mHMACKeySize(0) {}

// Each algorithm's destructor closes the writer while its own state is still alive; this
// only makes sure no key outlives the object.
USDigestWriter::~USDigestWriter() { FreeKey(); }

void USDigestWriter::FreeKey() {
	if (mHMACKey) {
		OPENSSL_cleanse(mHMACKey, mHMACKeySize);
		heap_free(mHMACKey);
	}
	mHMACKey = nullptr;
	mHMACKeySize = 0;
}

void USDigestWriter::FeedKeyPad(uint8_t pad) {
	uint8_t block[256];
	for (uint32_t done = 0; done < mHMACKeySize;) {
		uint32_t n = mHMACKeySize - done < sizeof(block) ? mHMACKeySize - done : (uint32_t)sizeof(block);
		for (uint32_t i = 0; i < n; ++i) block[i] = mHMACKey[done + i] ^ pad;
		DigestUpdate(block, n);
		done += n;
	}
	OPENSSL_cleanse(block, sizeof(block));
}

bool USDigestWriter::Open(USStreamBase* target) {
	Close();
	DigestStart();
	mTarget = target;
	mWritten = false;
	mOpen = true;
	return true;
}

void USDigestWriter::Close() {
	if (!mOpen) return;
	DigestFinish();
	if (mHMACKey) {
		uint8_t inner[MAX_DIGEST_SIZE];
		uint32_t length = DigestSize();
		memcpy(inner, DigestBytes(), length);
		DigestStart();
		FeedKeyPad(kOuterPad);
		DigestUpdate(inner, length);
		DigestFinish();
		OPENSSL_cleanse(inner, sizeof(inner));
	}
	FreeKey();
	mTarget = nullptr;
	mOpen = false;
}

bool USDigestWriter::SetHMACKey(const void* key, uint32_t size) {
	if (!mOpen || mWritten) return false;
	if (!key) size = 0;
	uint32_t block = DigestBlockSize();
	uint8_t hashed[MAX_DIGEST_SIZE];
	const uint8_t* bytes = (const uint8_t*)key;
	if (size > block) {
		DigestStart();
		DigestUpdate(key, size);
		DigestFinish();
		size = DigestSize();
		memcpy(hashed, DigestBytes(), size);
		bytes = hashed;
	}
	uint32_t keySize = size > block ? size : block;
	uint8_t* held = (uint8_t*)heap_calloc(keySize, 1);
	if (!held) {
		OPENSSL_cleanse(hashed, sizeof(hashed));
		return false;
	}
	if (size) memcpy(held, bytes, size);
	OPENSSL_cleanse(hashed, sizeof(hashed));
	FreeKey();
	mHMACKey = held;
	mHMACKeySize = keySize;
	// Start over so that a replaced key's inner pad does not stay in the digest.
	DigestStart();
	FeedKeyPad(kInnerPad);
	return true;
}

uint32_t USDigestWriter::ReadResult(uint8_t* out) {
	uint32_t size = DigestSize();
	if (!mOpen) {
		memcpy(out, DigestBytes(), size);
		return size;
	}
	// Finishing ends a digest's state (and an HMAC's outer pass starts it over): do both on
	// a copy, with a copy of the key, and leave this computation running.
	USDigestWriter* copy = DigestCopy();
	if (mHMACKey) {
		copy->mHMACKey = (uint8_t*)heap_malloc(mHMACKeySize);
		if (copy->mHMACKey) {
			memcpy(copy->mHMACKey, mHMACKey, mHMACKeySize);
			copy->mHMACKeySize = mHMACKeySize;
		}
	}
	copy->mOpen = true;
	copy->Close();
	memcpy(out, copy->DigestBytes(), size);
	delete copy;
	return size;
}

uint32_t USDigestWriter::DigestChecksum() { return 0; }

uint32_t USDigestWriter::GetCaps() { return mOpen ? CAN_WRITE : 0; }
uint32_t USDigestWriter::GetCursor() { return 0; }
uint32_t USDigestWriter::GetLength() { return 0; }
int USDigestWriter::SetCursor(uint32_t) { return -1; }

uint32_t USDigestWriter::WriteBytes(const void* buffer, uint32_t size) {
	if (!mOpen || size == 0) return 0;
	uint32_t accepted = mTarget ? mTarget->WriteBytes(buffer, size) : size;
	if (accepted > size) accepted = size;
	if (accepted) {
		DigestUpdate(buffer, accepted);
		mWritten = true;
	}
	return accepted;
}

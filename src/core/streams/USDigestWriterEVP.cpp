// USDigestWriterEVP.cpp: init, update and final through EVP (the per-algorithm calls of
// older OpenSSL releases are deprecated in OpenSSL 3).
#include <core/streams/USDigestWriterEVP.h>
#include <openssl/evp.h>
#include <cstring>

// Runs one OpenSSL digest, picked by the EVP_MD a subclass passes in, on a context the object
// owns. Start clears the result and resets the context, updates feed it, and finish writes the
// result bytes. Both sizes are read once from the digest description.
USDigestWriterEVP::USDigestWriterEVP(const EVP_MD* md)
	: mMD(md), mContext(EVP_MD_CTX_new()), mBlockSize((uint32_t)EVP_MD_get_block_size(md)),
	  mSize((uint32_t)EVP_MD_get_size(md)), mResult{} {}

// Close runs here, where every digest operation it calls is still this class's own.
USDigestWriterEVP::~USDigestWriterEVP() {
	Close();
	// Freed only after Close, which may still finish a digest on this context.
	EVP_MD_CTX_free(mContext);
}

void USDigestWriterEVP::DigestFinish() {
	unsigned int length = 0;
	// The _ex form leaves the context allocated, so DigestStart can initialise it again for the
	// outer HMAC pass.
	if (mContext) EVP_DigestFinal_ex(mContext, mResult, &length);
}

void USDigestWriterEVP::DigestStart() {
	memset(mResult, 0, sizeof(mResult));
	if (mContext) EVP_DigestInit_ex(mContext, mMD, nullptr);
}

uint32_t USDigestWriterEVP::DigestBlockSize() { return mBlockSize; }
const uint8_t* USDigestWriterEVP::DigestBytes() { return mResult; }
uint32_t USDigestWriterEVP::DigestSize() { return mSize; }

void USDigestWriterEVP::DigestUpdate(const void* bytes, uint32_t size) {
	if (mContext) EVP_DigestUpdate(mContext, bytes, size);
}

USDigestWriter* USDigestWriterEVP::DigestCopy() {
	USDigestWriterEVP* copy = new USDigestWriterEVP(mMD);
	// Duplicates the running state, so finishing the copy leaves this context mid-computation. The
	// result bytes are not copied; the copy's own finish fills them.
	if (mContext && copy->mContext) EVP_MD_CTX_copy_ex(copy->mContext, mContext);
	return copy;
}

USDigestWriterMD5::USDigestWriterMD5() : USDigestWriterEVP(EVP_md5()) {}
USDigestWriterSHA1::USDigestWriterSHA1() : USDigestWriterEVP(EVP_sha1()) {}
USDigestWriterSHA224::USDigestWriterSHA224() : USDigestWriterEVP(EVP_sha224()) {}
USDigestWriterSHA256::USDigestWriterSHA256() : USDigestWriterEVP(EVP_sha256()) {}
USDigestWriterSHA384::USDigestWriterSHA384() : USDigestWriterEVP(EVP_sha384()) {}
USDigestWriterSHA512::USDigestWriterSHA512() : USDigestWriterEVP(EVP_sha512()) {}

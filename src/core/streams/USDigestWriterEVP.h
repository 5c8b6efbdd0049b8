// USDigestWriterEVP.h: the MD5 and SHA family hash writers, over OpenSSL's EVP digests.
// The six algorithm classes differ only in the digest they name, so they live here with
// their shared base instead of six near-empty file pairs.
#pragma once
#include <core/streams/USDigestWriter.h>

typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;

/// A hash writer over one OpenSSL message digest; the result is meaningful after Close.
class USDigestWriterEVP : public USDigestWriter {
public:
	~USDigestWriterEVP() override;

	void DigestFinish() override;
	void DigestStart() override;
	uint32_t DigestBlockSize() override;
	const uint8_t* DigestBytes() override;
	uint32_t DigestSize() override;
	void DigestUpdate(const void* bytes, uint32_t size) override;
	USDigestWriter* DigestCopy() override;

protected:
	explicit USDigestWriterEVP(const EVP_MD* md);

private:
	const EVP_MD* mMD;          ///< OpenSSL's static digest description
	EVP_MD_CTX* mContext;       ///< owned
	uint32_t mBlockSize;
	uint32_t mSize;
	uint8_t mResult[64];
};

/// MD5 (RFC 1321): block 64, result 16.
class USDigestWriterMD5 : public USDigestWriterEVP {
public:
	USDigestWriterMD5();
};

/// SHA-1: block 64, result 20.
class USDigestWriterSHA1 : public USDigestWriterEVP {
public:
	USDigestWriterSHA1();
};

/// SHA-224: block 64, result 28.
class USDigestWriterSHA224 : public USDigestWriterEVP {
public:
	USDigestWriterSHA224();
};

/// SHA-256: block 64, result 32.
class USDigestWriterSHA256 : public USDigestWriterEVP {
public:
	USDigestWriterSHA256();
};

/// SHA-384: block 128, result 48.
class USDigestWriterSHA384 : public USDigestWriterEVP {
public:
	USDigestWriterSHA384();
};

/// SHA-512: block 128, result 64.
class USDigestWriterSHA512 : public USDigestWriterEVP {
public:
	USDigestWriterSHA512();
};

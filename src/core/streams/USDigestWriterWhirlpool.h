// USDigestWriterWhirlpool.h: the engine's own Whirlpool as a hash writer.
#pragma once
#include <core/streams/USDigestWriter.h>
#include <core/streams/whirlpool.h>

/// Block size 64, result 64 bytes; the result is meaningful after Close.
class USDigestWriterWhirlpool : public USDigestWriter {
public:
	USDigestWriterWhirlpool();
	~USDigestWriterWhirlpool() override;

	void DigestFinish() override;
	void DigestStart() override;
	uint32_t DigestBlockSize() override;
	const uint8_t* DigestBytes() override;
	uint32_t DigestSize() override;
	void DigestUpdate(const void* bytes, uint32_t size) override;
	USDigestWriter* DigestCopy() override;

private:
	WhirlpoolState* mState;  ///< heap, owned
	uint8_t mResult[WHIRLPOOL_DIGEST_BYTES];
};

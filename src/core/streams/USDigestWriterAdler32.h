// USDigestWriterAdler32.h: the Adler-32 checksum (zlib's) as a hash writer.
#pragma once
#include <core/streams/USDigestWriter.h>

/// Block size 1, result 4 bytes (the running value, most significant byte first). The
/// result always shows the running value; Finish does nothing.
class USDigestWriterAdler32 : public USDigestWriter {
public:
	USDigestWriterAdler32();
	~USDigestWriterAdler32() override;

	void DigestFinish() override;
	void DigestStart() override;
	uint32_t DigestBlockSize() override;
	uint32_t DigestChecksum() override;
	const uint8_t* DigestBytes() override;
	uint32_t DigestSize() override;
	void DigestUpdate(const void* bytes, uint32_t size) override;
	USDigestWriter* DigestCopy() override;

private:
	uint32_t mValue;     ///< running checksum, 1 after Start
	uint8_t mResult[4];
};

// USDigestWriterCRC32.h: the CRC-32 checksum (ISO-HDLC, as zlib's crc32) as a hash writer.
#pragma once
#include <core/streams/USDigestWriter.h>

/// Block size 1, result 4 bytes (the running value, most significant byte first). Mode
/// TABLE computes with the engine's own table, mode ZLIB calls zlib; both give the same
/// value. Any other mode leaves the value unchanged.
class USDigestWriterCRC32 : public USDigestWriter {
public:
	enum {
		TABLE = 0,
		ZLIB = 1,
	};

	USDigestWriterCRC32();
	~USDigestWriterCRC32() override;

	void SetMode(uint32_t mode) { mMode = mode; }

	void DigestFinish() override;
	void DigestStart() override;
	uint32_t DigestBlockSize() override;
	uint32_t DigestChecksum() override;
	const uint8_t* DigestBytes() override;
	uint32_t DigestSize() override;
	void DigestUpdate(const void* bytes, uint32_t size) override;
	USDigestWriter* DigestCopy() override;

private:
	uint32_t mMode;
	uint32_t mValue;     ///< running checksum, 0 after Start
	uint8_t mResult[4];
};

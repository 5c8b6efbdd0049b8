// USHexDecodeReader.h: a reading filter that turns hex text from its source into bytes.
#pragma once
#include <core/streams/USFilterReader.h>

/// Reads two characters per byte (digits 0-9, a-f, A-F); other characters count as the
/// value 255, so a pair of non-digits gives 0xEF. An odd last character is dropped. Reads
/// front to back only; cursor and length read the bytes decoded since Open.
class USHexDecodeReader : public USFilterReader {
public:
	USHexDecodeReader();
	~USHexDecodeReader() override;

	void Close() override;
	bool Open(USStreamBase* source) override;

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;

private:
	USStreamBase* mSource;  ///< not owned
	uint32_t mCount;        ///< bytes decoded since Open
};

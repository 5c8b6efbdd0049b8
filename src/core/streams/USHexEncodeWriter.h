// USHexEncodeWriter.h: a writing filter that writes bytes as lower-case hex text.
#pragma once
#include <core/streams/USFilterWriter.h>

/// Two lower-case digits per byte, high nibble first. Cursor and length read the bytes
/// encoded since Open.
class USHexEncodeWriter : public USFilterWriter {
public:
	USHexEncodeWriter();
	~USHexEncodeWriter() override;

	void Close() override;
	bool Open(USStreamBase* target) override;

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

private:
	USStreamBase* mTarget;  ///< not owned
	uint32_t mCount;        ///< bytes encoded since Open
};

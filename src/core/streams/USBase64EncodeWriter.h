// USBase64EncodeWriter.h: a writing filter that turns bytes into base64 text in its target.
#pragma once
#include <core/streams/USFilterWriter.h>

/// Writes one unbroken line of base64 (standard alphabet, '=' padding). The last, padded
/// group is written only by Close. Cursor and length both read the bytes accepted since Open.
class USBase64EncodeWriter : public USFilterWriter {
public:
	USBase64EncodeWriter();
	~USBase64EncodeWriter() override;

	void Close() override;
	bool Open(USStreamBase* target) override;

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

private:
	USStreamBase* mTarget;  ///< not owned
	uint32_t mCount;        ///< bytes accepted since Open
	uint8_t mGroup[3];      ///< pending input of the group being filled
};

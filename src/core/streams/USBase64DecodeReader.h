// USBase64DecodeReader.h: a reading filter that decodes base64 text from its source.
#pragma once
#include <core/streams/USFilterReader.h>

/// Decodes unbroken base64 text (no whitespace or line breaks) from the source's cursor at
/// Open. Decoded byte c lives in the 4-character group c / 3, so the cursor can be moved
/// back freely; the length reads 0, so Seek refuses forward moves. Decoding stops at the
/// first group that holds fewer than 3 bytes (padding or the end of the text).
class USBase64DecodeReader : public USFilterReader {
public:
	USBase64DecodeReader();
	~USBase64DecodeReader() override;

	void Close() override;
	bool Open(USStreamBase* source) override;

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t position) override;

private:
	/// Loads group g into mGroup unless it is cached.
	void LoadGroup(uint32_t g);

	USStreamBase* mSource;  ///< not owned
	uint32_t mBase;         ///< the source's cursor at Open: where the text starts
	uint32_t mCursor;       ///< position in the decoded bytes
	uint8_t mGroup[3];
	int64_t mGroupIndex;    ///< index of the cached group, -1 for none
	uint32_t mGroupCount;   ///< bytes the cached group decoded to (0 ... 3)
};

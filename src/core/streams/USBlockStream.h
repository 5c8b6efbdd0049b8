// USBlockStream.h: a stream over a block of memory that the caller owns.
#pragma once
#include <core/streams/USStreamBase.h>

/// Reads and writes a caller-owned buffer; never allocates or frees it. Unusable
/// (capabilities 0) until SetBuffer gives it a buffer.
class USBlockStream : public USStreamBase {
public:
	USBlockStream();
	~USBlockStream() override;

	/// Installs a buffer of capacity bytes, the first length of them valid; the cursor goes to 0.
	void SetBuffer(void* buffer, uint32_t capacity, uint32_t length);
	/// Changes the number of valid bytes (clamped to the capacity).
	void SetLength(uint32_t length);

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t position) override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;
	/// The next size bytes for the caller to write in place, the cursor moved past them and
	/// the length grown to it, as WriteBytes of size bytes would; null, with nothing moved,
	/// when there is no buffer or fewer than size bytes of room remain (then WriteBytes would
	/// write only part, or nothing).
	uint8_t* ClaimBytes(uint32_t size) {
		if (!mBuffer || mCursor >= mCapacity || size > mCapacity - mCursor) return nullptr;
		uint8_t* at = mBuffer + mCursor;
		mCursor += size;
		if (mCursor > mLength) mLength = mCursor;
		return at;
	}

private:
	uint8_t* mBuffer;    ///< not owned
	uint32_t mCursor;
	uint32_t mLength;    ///< valid bytes from the start of the buffer
	uint32_t mCapacity;  ///< size of the buffer
};

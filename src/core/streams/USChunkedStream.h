// USChunkedStream.h: the growable in-memory stream, built from equal chunks so that growth
// never moves bytes already written.
#pragma once
#include <core/streams/USStreamBase.h>

/// The engine's general in-memory byte sink. Byte i lives in chunk i / chunk size at offset
/// i mod chunk size. Chunks and their table come from the engine heap and are owned here.
/// The length never reaches 4 GiB: a write whose end would pass it is refused.
class USChunkedStream : public USStreamBase {
public:
	static constexpr uint32_t DEFAULT_CHUNK_SIZE = 2048;

	USChunkedStream();
	~USChunkedStream() override;

	/// Frees every chunk; cursor and length become 0, the chunk size stays.
	void Clear();
	/// Clear, then use chunks of chunkSize bytes (0 means the default).
	void Reset(uint32_t chunkSize);
	/// Makes room for size bytes (one spare chunk when size is a multiple of the chunk size).
	/// False when the memory cannot be had (the room made so far stays).
	bool Reserve(uint32_t size);
	/// Number of chunks allocated.
	uint32_t GetChunkCount() const { return mChunkCount; }
	uint32_t GetChunkSize() const { return mChunkSize; }

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t position) override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

private:
	uint32_t mChunkSize;
	uint32_t mChunkCount;
	uint8_t** mChunks;
	uint32_t mCursor;
	uint32_t mLength;
};

// USChunkedStream.h: the growable in-memory stream, built from equal chunks so that growth
// never moves bytes already written.
#pragma once
#include <core/streams/USStreamBase.h>

/// The engine's general in-memory byte sink. Byte i lives in chunk i / chunk size at offset
/// i mod chunk size. Chunks and their table come from the engine heap and are owned here.
/// The length never reaches 4 GiB: a write whose end would pass it is refused. Chunks are
/// allocated when first written (unwritten gaps read as zeros) and every allocation is
/// checked: a hostile cursor or size never commits more memory than the bytes written.
class USChunkedStream : public USStreamBase {
public:
	static constexpr uint32_t DEFAULT_CHUNK_SIZE = 2048;
	/// Largest chunk size Reset accepts.
	static constexpr uint32_t MAX_CHUNK_SIZE = 16u << 20;
	/// Largest up-front reservation Reserve accepts.
	static constexpr uint32_t MAX_RESERVE = 256u << 20;
	/// Largest chunk table (entries); bounds streams made of very small chunks.
	static constexpr uint32_t MAX_CHUNKS = 8u << 20;

	USChunkedStream();
	~USChunkedStream() override;

	/// Frees every chunk; cursor and length become 0, the chunk size stays.
	void Clear();
	/// Clear, then use chunks of chunkSize bytes (0 or more than MAX_CHUNK_SIZE: the default).
	void Reset(uint32_t chunkSize);
	/// Makes room for size bytes (one spare chunk when size is a multiple of the chunk size).
	/// False, with nothing changed, when size passes MAX_RESERVE or memory runs out.
	bool Reserve(uint32_t size);
	/// Number of chunk slots in the table (allocated or not).
	uint32_t GetChunkCount() const { return mChunkCount; }
	uint32_t GetChunkSize() const { return mChunkSize; }

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t position) override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

private:
	/// Grows the table to hold `count` chunk slots (new slots empty); false when refused.
	bool GrowTable(uint64_t count);

	uint32_t mChunkSize;
	uint32_t mChunkCount;
	uint8_t** mChunks;
	uint32_t mCursor;
	uint32_t mLength;
};

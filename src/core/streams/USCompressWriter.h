// USCompressWriter.h: a writing filter that deflates what is written into its target.
#pragma once
#include <core/streams/USFilterWriter.h>
#include <zlib.h>

/// Raw deflate by default (window bits -15, level 9). The stream is complete only after
/// Close. Cursor and length always read 0. Level and window bits are set before Open and
/// are kept across Close and Open. Once the target refuses compressed output, the deflate
/// stream has a hole: that write and every later one report 0 bytes until the next Open.
class USCompressWriter : public USFilterWriter {
public:
	static constexpr int DEFAULT_LEVEL = 9;
	static constexpr int DEFAULT_WBITS = -15;

	USCompressWriter();
	~USCompressWriter() override;

	void Close() override;
	/// False when zlib refuses the level or window bits.
	bool Open(USStreamBase* target) override;

	void SetLevel(int level) { mLevel = level; }
	void SetWindowBits(int windowBits) { mWindowBits = windowBits; }
	int GetLevel() const { return mLevel; }
	int GetWindowBits() const { return mWindowBits; }

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	int SetCursor(uint32_t position) override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

private:
	/// Feeds size bytes to deflate (size 0 finishes the stream); returns the bytes consumed.
	uint32_t Deflate(const void* data, uint32_t size);

	USStreamBase* mTarget;  ///< not owned
	uint32_t mCount;        ///< never advanced: the compressed size is the target's business
	bool mFailed;           ///< the target refused compressed output: the stream is broken
	z_stream mZStream;
	int mLevel;
	int mWindowBits;
};

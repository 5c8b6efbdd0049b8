// USDecompressReader.h: a reading filter that inflates deflate data from its source, with
// random access over the inflated bytes.
#pragma once
#include <core/streams/USFilterReader.h>
#include <zlib.h>

/// Inflates in 2048-byte blocks and keeps the two most recent ones, one window for even and
/// one for odd block indices. Moving forward continues the inflater; moving back to a block
/// no longer held restarts from the source's position at Open, which needs a source that
/// can seek: over one that cannot, such a move is refused (SetCursor returns -1, and a read
/// that would need it returns 0) rather than answered with bytes from the wrong place.
/// The length is the inflated size once the end has been seen, else the furthest position
/// read. Raw deflate (window bits -15) unless other window bits are set before Open.
class USDecompressReader : public USFilterReader {
public:
	static constexpr int DEFAULT_WBITS = -15;
	static constexpr uint32_t BLOCK_SIZE = 2048;

	USDecompressReader();
	~USDecompressReader() override;

	void Close() override;
	/// False when zlib refuses the window bits (or a null source).
	bool Open(USStreamBase* source) override;

	void SetWindowBits(int windowBits) { mWindowBits = windowBits; }
	int GetWindowBits() const { return mWindowBits; }

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t position) override;

private:
	struct Window {
		int64_t mBlock;    ///< block index held, -1 = empty
		uint32_t mStart;   ///< mBlock * BLOCK_SIZE
		uint32_t mValid;   ///< inflated bytes held
		uint8_t* mData;    ///< BLOCK_SIZE bytes inside the output area
	};

	/// Makes the window of block b's parity hold block b; null when the block lies past the
	/// end of the data or a needed restart is impossible.
	Window* SelectBlock(uint32_t block);
	/// True when reaching block b needs the inflater restarted from the base.
	bool NeedsRestart(uint32_t block) const;
	bool Restart();
	/// Continues the inflater for block `block` into window; true when it filled the block.
	bool InflateBlock(Window& window, uint32_t block);
	/// Logs a fault inflate reported (zlib's code), once for the stream.
	void ReportCorrupt(int result);

	USStreamBase* mSource;   ///< not owned
	uint32_t mBase;          ///< the source's cursor at Open: compressed data starts there
	uint32_t mCursor;        ///< position in the inflated data
	uint32_t mKnownEnd;      ///< inflated size, valid once mEndKnown
	bool mEndKnown;
	uint32_t mHighWater;     ///< furthest cursor any read reached
	z_stream mZStream;
	bool mStreamFinished;    ///< inflate reported the end of the data (or an error)
	bool mCorruptReported;   ///< the stream's fault is in the log already (kept across restarts)
	uint32_t mNextBlock;     ///< the block the inflater produces next
	int mWindowBits;
	uint8_t* mInput;         ///< BLOCK_SIZE bytes of compressed input (heap)
	uint8_t* mOutput;        ///< two windows of BLOCK_SIZE bytes (heap)
	Window mWindows[2];
};

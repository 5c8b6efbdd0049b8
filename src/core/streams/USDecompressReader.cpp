// USDecompressReader.cpp: block-wise inflate with two windows; a backward move restarts
// the inflater from the base of the compressed data.
#include <core/streams/USDecompressReader.h>
#include <core/files/heap.h>
#include <core/lua/KOVABinding.h>
#include <cstring>

USDecompressReader::USDecompressReader()
	: mSource(nullptr), mBase(0), mCursor(0), mKnownEnd(0), mEndKnown(false), mHighWater(0),
	  mStreamFinished(false), mCorruptReported(false), mNextBlock(0), mWindowBits(DEFAULT_WBITS), mInput(nullptr), mOutput(nullptr) {
	memset(&mZStream, 0, sizeof(mZStream));
	for (Window& w : mWindows) w = Window{ -1, 0, 0, nullptr };
}

USDecompressReader::~USDecompressReader() { Close(); }

void USDecompressReader::Close() {
	if (mSource) inflateEnd(&mZStream);
	memset(&mZStream, 0, sizeof(mZStream));
	heap_free(mInput);
	heap_free(mOutput);
	mInput = nullptr;
	mOutput = nullptr;
	mSource = nullptr;
	mBase = 0;
	mCursor = 0;
	mKnownEnd = 0;
	mEndKnown = false;
	mHighWater = 0;
	mStreamFinished = false;
	mCorruptReported = false;
	mNextBlock = 0;
	for (Window& w : mWindows) w = Window{ -1, 0, 0, nullptr };
}

bool USDecompressReader::Open(USStreamBase* source) {
	Close();
	if (!source) return false;
	if (inflateInit2(&mZStream, mWindowBits) != Z_OK) {
		memset(&mZStream, 0, sizeof(mZStream));
		return false;
	}
	mInput = (uint8_t*)heap_malloc(BLOCK_SIZE);
	mOutput = (uint8_t*)heap_malloc(2 * BLOCK_SIZE);
	if (!mInput || !mOutput) {
		inflateEnd(&mZStream);
		Close();
		return false;
	}
	mSource = source;
	mBase = source->GetCursor();
	mWindows[0].mData = mOutput;
	mWindows[1].mData = mOutput + BLOCK_SIZE;
	return true;
}

uint32_t USDecompressReader::GetCaps() { return mSource ? (CAN_READ | CAN_SEEK) : 0; }
uint32_t USDecompressReader::GetCursor() { return mCursor; }

uint32_t USDecompressReader::GetLength() {
	uint32_t end = mEndKnown ? mKnownEnd : 0;
	return end > mHighWater ? end : mHighWater;
}

int USDecompressReader::SetCursor(uint32_t position) {
	if (mSource && !(mSource->GetCaps() & CAN_SEEK) && NeedsRestart(position / BLOCK_SIZE)) return -1;
	mCursor = position;
	return 0;
}

bool USDecompressReader::NeedsRestart(uint32_t block) const {
	if (mWindows[block & 1].mBlock == (int64_t)block) return false;
	if (mEndKnown && (uint64_t)block * BLOCK_SIZE >= mKnownEnd) return false;  // past the end: nothing to inflate
	return block < mNextBlock;
}

bool USDecompressReader::Restart() {
	// Move the source first: if it cannot go back, the current state stays intact and usable.
	if (mSource->Seek((long)mBase, SEEK_FROM_SET) != 0) return false;
	inflateReset(&mZStream);  // same window bits; needs no new memory, so it cannot fail here
	mZStream.next_in = mInput;
	mZStream.avail_in = 0;
	mStreamFinished = false;
	mNextBlock = 0;
	mWindows[0].mBlock = -1;
	mWindows[1].mBlock = -1;
	return true;
}

void USDecompressReader::ReportCorrupt(int result) {
	// A restart inflates the same bytes again and meets the same fault: one line a stream.
	if (mCorruptReported) return;
	mCorruptReported = true;
	LogPrintf("USDecompressReader: corrupt compressed stream (%s); reading stops at byte %u\n",
		mZStream.msg ? mZStream.msg : zError(result), (unsigned)(mZStream.total_out));
}

bool USDecompressReader::InflateBlock(Window& window, uint32_t block) {
	window.mBlock = block;
	window.mStart = block * BLOCK_SIZE;
	// The cursor is 32 bits: the very last block stops one byte short of 4 GiB.
	uint32_t room = 0xFFFFFFFFu - window.mStart < BLOCK_SIZE ? 0xFFFFFFFFu - window.mStart : BLOCK_SIZE;
	uint32_t produced = 0;
	if (!mStreamFinished) {
		mZStream.next_out = window.mData;
		mZStream.avail_out = room;
		bool sourceDry = false;
		while (mZStream.avail_out > 0) {
			if (mZStream.avail_in == 0 && !sourceDry) {
				uint32_t got = mSource->ReadBytes(mInput, BLOCK_SIZE);
				mZStream.next_in = mInput;
				mZStream.avail_in = got > BLOCK_SIZE ? BLOCK_SIZE : got;
				sourceDry = got == 0;
			}
			// Even with no input left inflate is called: it may have taken in every byte while
			// output was still pending (a long match at the end of very compressible data).
			int result = inflate(&mZStream, Z_SYNC_FLUSH);
			if (result == Z_OK) continue;
			// No progress without input: the compressed data ends early, and what came so
			// far is all there is.
			if (result == Z_BUF_ERROR && sourceDry) break;
			if (result != Z_STREAM_END) ReportCorrupt(result);
			mStreamFinished = true;
			break;
		}
		produced = room - mZStream.avail_out;
	}
	window.mValid = produced;
	mNextBlock = block + 1;
	if (produced < BLOCK_SIZE) {
		mEndKnown = true;
		mKnownEnd = window.mStart + produced;
	}
	return produced == BLOCK_SIZE;
}

USDecompressReader::Window* USDecompressReader::SelectBlock(uint32_t block) {
	Window& w = mWindows[block & 1];
	Window& other = mWindows[(block & 1) ^ 1];
	if (w.mBlock == (int64_t)block) return &w;
	if (mEndKnown && (uint64_t)block * BLOCK_SIZE >= mKnownEnd) return nullptr;
	if (block < mNextBlock && !Restart()) return nullptr;
	// Blocks between the inflater and the one wanted pass through the other window, which
	// ends up holding block - 1, so the two windows always hold neighbours.
	while (mNextBlock < block) {
		if (!InflateBlock(other, mNextBlock)) return nullptr;
	}
	InflateBlock(w, block);
	return &w;
}

uint32_t USDecompressReader::ReadBytes(void* buffer, uint32_t size) {
	if (!mSource || size == 0) return 0;
	uint8_t* out = (uint8_t*)buffer;
	uint32_t copied = 0;
	while (copied < size) {
		Window* w = mEndKnown && mCursor >= mKnownEnd ? nullptr : SelectBlock(mCursor / BLOCK_SIZE);
		uint32_t offset = w ? mCursor - w->mStart : 0;
		if (!w || offset >= w->mValid) {
			// Past the end (perhaps only just learnt): the cursor stops at the end.
			if (mEndKnown && mCursor >= mKnownEnd) mCursor = mKnownEnd;
			break;
		}
		uint32_t n = w->mValid - offset;
		if (n > size - copied) n = size - copied;
		memcpy(out + copied, w->mData + offset, n);
		copied += n;
		mCursor += n;
	}
	if (mCursor > mHighWater) mHighWater = mCursor;
	return copied;
}

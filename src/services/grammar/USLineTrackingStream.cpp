// USLineTrackingStream.cpp: counting line feeds as the cursor moves either way.
#include <services/grammar/USLineTrackingStream.h>
#include <algorithm>

namespace {

// Wraps another stream so that the line number follows its cursor. Bytes read going forward add
// their line feeds to mLine, and a seek backward subtracts those it steps back over. A forward
// seek is therefore a read whose bytes are thrown away, one block at a time.
constexpr uint32_t kWalkBlock = 4096;

uint32_t CountLineFeeds(const uint8_t* bytes, uint32_t size) {
	return (uint32_t)std::count(bytes, bytes + size, (uint8_t)'\n');
}

} // namespace

USLineTrackingStream::USLineTrackingStream() : mInner(nullptr), mLine(1) {}

USLineTrackingStream::USLineTrackingStream(USStreamBase* inner) : mInner(inner), mLine(1) {}

USLineTrackingStream::~USLineTrackingStream() {}

void USLineTrackingStream::SetStream(USStreamBase* inner) {
	mInner = inner;
	mLine = 1;
}

uint32_t USLineTrackingStream::GetCaps() { return mInner ? (CAN_READ | CAN_SEEK) : 0; }

uint32_t USLineTrackingStream::GetCursor() { return mInner ? mInner->GetCursor() : 0; }

uint32_t USLineTrackingStream::GetLength() { return mInner ? mInner->GetLength() : 0; }

uint32_t USLineTrackingStream::ReadBytes(void* buffer, uint32_t size) {
	if (!mInner) return 0;
	uint32_t length = mInner->GetLength();
	if (length != UNKNOWN_SIZE) {
		uint32_t cursor = mInner->GetCursor();
		// A cursor at or past the end leaves 0, where the unsigned subtraction would wrap.
		uint32_t left = cursor < length ? length - cursor : 0;
		if (size > left) size = left;
	}
	if (size == 0) return 0;
	uint32_t n = mInner->ReadBytes(buffer, size);
	if (n > size) n = size;
	mLine += CountLineFeeds((const uint8_t*)buffer, n);
	return n;
}

int USLineTrackingStream::ReadByte() {
	uint8_t byte;
	if (ReadBytes(&byte, 1) != 1) return -1;
	return byte;
}

int USLineTrackingStream::SetCursor(uint32_t position) {
	if (!mInner) return -1;
	uint8_t block[kWalkBlock];
	uint32_t cursor = mInner->GetCursor();
	if (position >= cursor) {
		while (cursor < position) {
			uint32_t step = std::min(position - cursor, kWalkBlock);
			uint32_t n = ReadBytes(block, step);
			if (n == 0) return -1;
			cursor += n;
		}
		return 0;
	}
	// Backward: the bytes between the target and the cursor are read once to find the line
	// feeds being stepped back over, then the cursor goes to the target.
	while (cursor > position) {
		// From 10000 back to 1000 the blocks start at 5904, 1808 and 1000.
		uint32_t step = std::min(cursor - position, kWalkBlock);
		uint32_t from = cursor - step;
		if (mInner->SetCursor(from) != 0) {
			// cursor is still the start of the last block counted, so going back there keeps mLine
			// right.
			mInner->SetCursor(cursor);
			return -1;
		}
		// Reads the inner stream directly, since this class's ReadBytes would add the line feeds
		// to mLine.
		uint32_t n = mInner->ReadBytes(block, step);
		if (n != step) {
			mInner->SetCursor(cursor);
			return -1;
		}
		mLine -= CountLineFeeds(block, step);
		// The read moved the cursor forward again, to the block's end.
		mInner->SetCursor(from);
		cursor = from;
	}
	return 0;
}

// USBase64EncodeWriter.cpp: base64 encoding one 3-byte group at a time.
#include <core/streams/USBase64EncodeWriter.h>
#include <core/streams/USBase64Codec.h>
#include <cstring>

// Gathers bytes in mGroup and sends the target 4 characters each time 3 are complete. mCount
// serves as cursor and length, and modulo 3 it tells how full the group is. Close pads and writes
// a partial group, so the target must still exist then.
USBase64EncodeWriter::USBase64EncodeWriter() : mTarget(nullptr), mCount(0), mGroup{} {}

USBase64EncodeWriter::~USBase64EncodeWriter() { Close(); }

void USBase64EncodeWriter::Close() {
	if (mTarget && mCount % 3 != 0) {
		char text[4];
		USBase64Codec::EncodeGroup(mGroup, mCount % 3, text);
		mTarget->WriteBytes(text, 4);
	}
	// With the target forgotten, a repeated Close writes no second tail.
	mTarget = nullptr;
	mCount = 0;
}

bool USBase64EncodeWriter::Open(USStreamBase* target) {
	Close();
	if (!target) return false;
	mTarget = target;
	return true;
}

uint32_t USBase64EncodeWriter::GetCaps() { return mTarget ? CAN_WRITE : 0; }
uint32_t USBase64EncodeWriter::GetCursor() { return mCount; }
uint32_t USBase64EncodeWriter::GetLength() { return mCount; }

uint32_t USBase64EncodeWriter::WriteBytes(const void* buffer, uint32_t size) {
	if (!mTarget || size == 0) return 0;
	const uint8_t* data = (const uint8_t*)buffer;
	uint32_t done = 0;
	while (done < size) {
		// With mCount 4 and size 5, p is 1 and n is 2, completing one group; the other 3 bytes
		// fill the next.
		uint32_t p = mCount % 3;
		uint32_t n = 3 - p;
		if (n > size - done) n = size - done;
		memcpy(mGroup + p, data + done, n);
		if (p + n == 3) {
			char text[4];
			USBase64Codec::EncodeGroup(mGroup, 3, text);
			// A refused group is not counted: its bytes go in again with the next write.
			if (mTarget->WriteBytes(text, 4) < 4) return done;
		}
		mCount += n;
		done += n;
	}
	return size;
}

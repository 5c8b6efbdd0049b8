// USBase64DecodeReader.cpp: random-access base64 decoding, one 4-character group at a time.
#include <core/streams/USBase64DecodeReader.h>
#include <core/streams/USBase64Codec.h>
#include <cstring>

USBase64DecodeReader::USBase64DecodeReader()
	: mSource(nullptr), mBase(0), mCursor(0), mGroup{}, mGroupIndex(-1), mGroupCount(0) {}

USBase64DecodeReader::~USBase64DecodeReader() { Close(); }

void USBase64DecodeReader::Close() {
	mSource = nullptr;
	mBase = 0;
	mCursor = 0;
	mGroupIndex = -1;
	mGroupCount = 0;
}

bool USBase64DecodeReader::Open(USStreamBase* source) {
	Close();
	if (!source) return false;
	mSource = source;
	mBase = source->GetCursor();
	return true;
}

uint32_t USBase64DecodeReader::GetCaps() { return mSource ? (CAN_READ | CAN_SEEK) : 0; }
uint32_t USBase64DecodeReader::GetCursor() { return mCursor; }
uint32_t USBase64DecodeReader::GetLength() { return 0; }

int USBase64DecodeReader::SetCursor(uint32_t position) {
	mCursor = position;
	return 0;
}

void USBase64DecodeReader::LoadGroup(uint32_t g) {
	if (mGroupIndex == (int64_t)g) return;
	mGroupIndex = g;
	mGroupCount = 0;
	// Group g starts 4g characters after the base. The source is moved only when it is not
	// already there, so a source that cannot seek still decodes front to back; when the move
	// is refused the group reads as empty rather than as characters from somewhere else.
	uint64_t at = (uint64_t)mBase + 4 * (uint64_t)g;
	if (at > 0xFFFFFFFFull) return;
	if (mSource->GetCursor() != (uint32_t)at && mSource->Seek((long)(uint32_t)at, SEEK_FROM_SET) != 0) return;
	char text[4] = { USBase64Codec::PAD, USBase64Codec::PAD, USBase64Codec::PAD, USBase64Codec::PAD };
	uint32_t got = mSource->ReadBytes(text, 4);
	if (got < 4) memset(text + got, USBase64Codec::PAD, 4 - got);
	mGroupCount = USBase64Codec::DecodeGroup(text, mGroup);
}

uint32_t USBase64DecodeReader::ReadBytes(void* buffer, uint32_t size) {
	if (!mSource) return 0;
	uint8_t* out = (uint8_t*)buffer;
	uint32_t copied = 0;
	while (copied < size) {
		LoadGroup(mCursor / 3);
		uint32_t d = mCursor % 3;
		uint32_t n = 0;
		if (mGroupCount > d) {
			n = 3 - d;
			if (n > size - copied) n = size - copied;
			if (n > mGroupCount - d) n = mGroupCount - d;
			memcpy(out + copied, mGroup + d, n);
			copied += n;
			mCursor += n;
		}
		if (mGroupCount < 3 || n == 0) break;
	}
	return copied;
}

// USHexDecodeReader.cpp: hex decoding in runs of characters.
#include <core/streams/USHexDecodeReader.h>
#include <core/strings/STLString.h>

// Pulls hex text from the attached source in passes of at most 1024 characters and turns each pair
// into one byte. mCount adds up those bytes and serves as both cursor and length until Open or
// Close resets it.
USHexDecodeReader::USHexDecodeReader() : mSource(nullptr), mCount(0) {}

USHexDecodeReader::~USHexDecodeReader() { Close(); }

void USHexDecodeReader::Close() {
	mSource = nullptr;
	mCount = 0;
}

bool USHexDecodeReader::Open(USStreamBase* source) {
	Close();
	if (!source) return false;
	mSource = source;
	return true;
}

uint32_t USHexDecodeReader::GetCaps() { return mSource ? CAN_READ : 0; }
uint32_t USHexDecodeReader::GetCursor() { return mCount; }
uint32_t USHexDecodeReader::GetLength() { return mCount; }

uint32_t USHexDecodeReader::ReadBytes(void* buffer, uint32_t size) {
	if (!mSource || size == 0) return 0;
	uint8_t* out = (uint8_t*)buffer;
	char text[1024];
	uint32_t done = 0;
	while (done < size) {
		uint32_t n = size - done;
		if (n > sizeof(text) / 2) n = sizeof(text) / 2;
		uint32_t got = mSource->ReadBytes(text, 2 * n);
		if (got > 2 * n) got = 2 * n;
		uint32_t bytes = got / 2;
		for (uint32_t i = 0; i < bytes; ++i) {
			// A non-digit counts as 255 and the sum is cut to its low byte: "4g" gives 4 * 16 +
			// 255 = 319 = 0x13F, stored as 0x3F.
			uint32_t value = STLString::HexDigitValue(text[2 * i]) * 16u + STLString::HexDigitValue(text[2 * i + 1]);
			out[done + i] = (uint8_t)value;
		}
		done += bytes;
		mCount += bytes;
		if (bytes < n) break;
	}
	return done;
}

// USHexEncodeWriter.cpp: hex encoding in runs, so a large write is not two calls per byte.
#include <core/streams/USHexEncodeWriter.h>

USHexEncodeWriter::USHexEncodeWriter() : mTarget(nullptr), mCount(0) {}

USHexEncodeWriter::~USHexEncodeWriter() { Close(); }

void USHexEncodeWriter::Close() {
	mTarget = nullptr;
	mCount = 0;
}

bool USHexEncodeWriter::Open(USStreamBase* target) {
	Close();
	if (!target) return false;
	mTarget = target;
	return true;
}

uint32_t USHexEncodeWriter::GetCaps() { return mTarget ? CAN_WRITE : 0; }
uint32_t USHexEncodeWriter::GetCursor() { return mCount; }
uint32_t USHexEncodeWriter::GetLength() { return mCount; }

uint32_t USHexEncodeWriter::WriteBytes(const void* buffer, uint32_t size) {
	static const char kDigits[] = "0123456789abcdef";
	if (!mTarget || size == 0) return 0;
	const uint8_t* data = (const uint8_t*)buffer;
	char text[1024];
	uint32_t done = 0;
	while (done < size) {
		uint32_t n = size - done;
		if (n > sizeof(text) / 2) n = sizeof(text) / 2;
		for (uint32_t i = 0; i < n; ++i) {
			text[2 * i] = kDigits[data[done + i] >> 4];
			text[2 * i + 1] = kDigits[data[done + i] & 15];
		}
		uint32_t written = mTarget->WriteBytes(text, 2 * n);
		// Only bytes whose two digits both went out count as encoded.
		uint32_t encoded = written >= 2 * n ? n : written / 2;
		mCount += encoded;
		done += encoded;
		if (encoded < n) break;
	}
	return done;
}

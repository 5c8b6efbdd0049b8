// USCompressWriter.cpp: streaming deflate through a 2 KB stack buffer.
#include <core/streams/USCompressWriter.h>
#include <core/streams/USZipCodec.h>
#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kOutputSize = 2048;
}  // namespace

USCompressWriter::USCompressWriter()
	: mTarget(nullptr), mCount(0), mFailed(false), mLevel(DEFAULT_LEVEL), mWindowBits(DEFAULT_WBITS) {
	memset(&mZStream, 0, sizeof(mZStream));
}

USCompressWriter::~USCompressWriter() { Close(); }

void USCompressWriter::Close() {
	if (mTarget) {
		if (!mFailed) Deflate(nullptr, 0);
		deflateEnd(&mZStream);
	}
	mTarget = nullptr;
	mCount = 0;
	mFailed = false;
	memset(&mZStream, 0, sizeof(mZStream));
}

bool USCompressWriter::Open(USStreamBase* target) {
	Close();
	if (!target) return false;
	if (deflateInit2(&mZStream, mLevel, Z_DEFLATED, mWindowBits, USZipCodec::MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
		memset(&mZStream, 0, sizeof(mZStream));
		return false;
	}
	mTarget = target;
	return true;
}

uint32_t USCompressWriter::GetCaps() { return mTarget ? CAN_WRITE : 0; }
uint32_t USCompressWriter::GetCursor() { return mCount; }
uint32_t USCompressWriter::GetLength() { return mCount; }
int USCompressWriter::SetCursor(uint32_t) { return -1; }

uint32_t USCompressWriter::WriteBytes(const void* buffer, uint32_t size) {
	if (!mTarget || mFailed || size == 0) return 0;
	return Deflate(buffer, size);
}

uint32_t USCompressWriter::Deflate(const void* data, uint32_t size) {
	uint8_t out[kOutputSize];
	int flush = size > 0 ? Z_NO_FLUSH : Z_FINISH;
	mZStream.next_in = (Bytef*)data;
	mZStream.avail_in = size;
	do {
		mZStream.next_out = out;
		mZStream.avail_out = kOutputSize;
		int result = deflate(&mZStream, flush);
		uint32_t produced = kOutputSize - mZStream.avail_out;
		if (produced && mTarget->WriteBytes(out, produced) < produced) {
			// Compressed bytes were lost, so no part of this write can be counted as stored.
			mFailed = true;
			break;
		}
		// Z_BUF_ERROR is zlib's "no progress possible" after the output filled exactly with
		// all input taken: nothing is wrong, there is simply nothing more to do.
		if (result == Z_BUF_ERROR) break;
		if (result != Z_OK) {
			if (result != Z_STREAM_END) puts(USZipCodec::ErrorText(result));
			break;
		}
	} while (mZStream.avail_out == 0);
	uint32_t consumed = mFailed ? 0 : size - mZStream.avail_in;
	mZStream.next_in = nullptr;
	mZStream.avail_in = 0;
	return consumed;
}

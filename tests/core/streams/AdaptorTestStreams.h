// AdaptorTestStreams.h: small streams for the adaptor and hash-writer tests: a source that
// cannot seek, and a target that takes only a limited number of bytes.
#pragma once
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <string>

/// Reads a string front to back; reports no seek capability, like a pipe.
class ForwardOnlyStream : public USStreamBase {
public:
	explicit ForwardOnlyStream(const std::string& bytes) : mBytes(bytes) {
		mBlock.SetBuffer(&mBytes[0], (uint32_t)mBytes.size(), (uint32_t)mBytes.size());
	}
	uint32_t GetCaps() override { return CAN_READ; }
	uint32_t GetCursor() override { return mBlock.GetCursor(); }
	uint32_t GetLength() override { return mBlock.GetLength(); }
	uint32_t ReadBytes(void* buffer, uint32_t size) override { return mBlock.ReadBytes(buffer, size); }

private:
	std::string mBytes;
	USBlockStream mBlock;
};

/// Collects written bytes but accepts only `limit` of them in total.
class LimitedSink : public USStreamBase {
public:
	explicit LimitedSink(uint32_t limit) : mLimit(limit) {}
	uint32_t GetCaps() override { return CAN_WRITE; }
	uint32_t GetCursor() override { return (uint32_t)mBytes.size(); }
	uint32_t GetLength() override { return (uint32_t)mBytes.size(); }
	uint32_t WriteBytes(const void* buffer, uint32_t size) override {
		uint32_t room = mLimit - (uint32_t)mBytes.size();
		uint32_t n = size < room ? size : room;
		mBytes.append((const char*)buffer, n);
		return n;
	}
	const std::string& Bytes() const { return mBytes; }

private:
	uint32_t mLimit;
	std::string mBytes;
};

/// Everything a chunked stream holds, from position 0.
inline std::string ChunkedContents(USChunkedStream& stream) {
	std::string out(stream.GetLength(), '\0');
	stream.SetCursor(0);
	if (!out.empty()) stream.ReadBytes(&out[0], (uint32_t)out.size());
	return out;
}

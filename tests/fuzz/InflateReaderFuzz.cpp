// InflateReaderFuzz.cpp: libFuzzer target: the inflate reader under random seeks and reads,
// over seekable and forward-only sources, checked byte for byte against a one-shot inflate.
#include <core/streams/USBlockStream.h>
#include <core/streams/USDecompressReader.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxInflated = 1 << 16;  // past every position the operations reach

// Reads a block stream front to back and says it cannot seek, like a pipe.
class ForwardOnly : public USStreamBase {
public:
	explicit ForwardOnly(std::string& bytes) { mBlock.SetBuffer(&bytes[0], (uint32_t)bytes.size(), (uint32_t)bytes.size()); }
	uint32_t GetCaps() override { return CAN_READ; }
	uint32_t GetCursor() override { return mBlock.GetCursor(); }
	uint32_t GetLength() override { return mBlock.GetLength(); }
	uint32_t ReadBytes(void* buffer, uint32_t size) override { return mBlock.ReadBytes(buffer, size); }

private:
	USBlockStream mBlock;
};

std::string Deflate(const std::string& plain, int level) {
	z_stream zs = {};
	if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) abort();
	std::string out(deflateBound(&zs, plain.size()) + 16, '\0');
	zs.next_in = (Bytef*)plain.data();
	zs.avail_in = (uInt)plain.size();
	zs.next_out = (Bytef*)&out[0];
	zs.avail_out = (uInt)out.size();
	if (deflate(&zs, Z_FINISH) != Z_STREAM_END) abort();
	out.resize(zs.total_out);
	deflateEnd(&zs);
	return out;
}

// Everything zlib can inflate from the data before its end, an error or the cap.
std::string Reference(const std::string& deflated, bool* capped) {
	z_stream zs = {};
	if (inflateInit2(&zs, -15) != Z_OK) abort();
	std::string out(kMaxInflated, '\0');
	zs.next_in = (Bytef*)deflated.data();
	zs.avail_in = (uInt)deflated.size();
	zs.next_out = (Bytef*)&out[0];
	zs.avail_out = (uInt)out.size();
	inflate(&zs, Z_SYNC_FLUSH);
	*capped = zs.avail_out == 0;
	out.resize(zs.total_out);
	inflateEnd(&zs);
	return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzedDataProvider fdp(data, size);
	uint8_t flags = fdp.ConsumeIntegral<uint8_t>();
	struct Op { uint8_t kind; uint32_t pos; uint32_t len; };
	std::vector<Op> ops(fdp.ConsumeIntegralInRange<size_t>(0, 48));
	for (Op& op : ops) {
		op.kind = fdp.ConsumeIntegral<uint8_t>();
		op.pos = fdp.ConsumeIntegralInRange<uint32_t>(0, 40000);
		op.len = fdp.ConsumeIntegralInRange<uint32_t>(0, 9000);
	}
	std::string payload = fdp.ConsumeRemainingBytesAsString();
	// Either the bytes themselves are the deflate data (bad data paths), or they are
	// compressed first (deep valid streams).
	std::string deflated = (flags & 1) ? Deflate(payload, (flags >> 4) % 10) : payload;
	bool capped = false;
	const std::string expected = Reference(deflated, &capped);
	const bool forwardOnly = (flags & 2) != 0;

	USBlockStream block;
	block.SetBuffer(&deflated[0], (uint32_t)deflated.size(), (uint32_t)deflated.size());
	ForwardOnly pipe(deflated);
	USStreamBase* source = forwardOnly ? (USStreamBase*)&pipe : (USStreamBase*)&block;
	USDecompressReader reader;
	if (!reader.Open(source)) abort();

	std::vector<uint8_t> buffer(9000);
	for (const Op& op : ops) {
		uint32_t before = reader.GetCursor();
		switch (op.kind % 4) {
			case 0: {
				int r = reader.SetCursor(op.pos);
				if (r != 0 && !forwardOnly) abort();                 // only a pipe can refuse
				if (reader.GetCursor() != (r == 0 ? op.pos : before)) abort();
				break;
			}
			case 1: {
				int r = reader.Seek((long)op.pos, USStreamBase::SEEK_FROM_SET);
				if (r == 0 && reader.GetCursor() != op.pos) abort();
				if (r != 0 && reader.GetCursor() != before) abort();
				break;
			}
			default: {
				uint32_t got = reader.ReadBytes(buffer.data(), op.len);
				if (got > op.len) abort();
				size_t cur = before;
				if (got == 0 && cur >= expected.size() && !capped) break;  // past the end: nothing, rightly
				if (capped && cur + got > expected.size()) break;  // beyond what the reference holds
				if (cur + got > expected.size()) abort();
				if (got && memcmp(buffer.data(), expected.data() + cur, got) != 0) abort();
				// Every byte that exists is delivered; over a pipe a read that runs into a block
				// only a restart could bring back may stop short, but never hands out wrong bytes.
				size_t want = cur < expected.size() ? std::min<size_t>(op.len, expected.size() - cur) : 0;
				if (!capped && (forwardOnly ? got > want : got != want)) abort();
				if (got && reader.GetCursor() != before + got) abort();
				break;
			}
		}
	}
	return 0;
}

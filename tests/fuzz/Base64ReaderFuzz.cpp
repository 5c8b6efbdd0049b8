// Base64ReaderFuzz.cpp: libFuzzer target: the base64 reader under random seeks and reads of
// arbitrary text, checked against a group-by-group reference; plus writer round trips.
#include <core/streams/USBase64DecodeReader.h>
#include <core/streams/USBase64EncodeWriter.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks two directions over one input. The fuzzer bytes give a flag byte, a list of seeks and
// reads, and the remaining text, which is first read as base64 and then used as raw bytes to
// encode. Each read is compared with ReadFrom, which rebuilds the expected bytes from the text
// alone through DecodeGroup and Value and keeps no state between calls. Bit 0 of the flags puts
// the reader on a source that reports only CAN_READ; the other bits set the writer's chunk sizes.
// A mismatch aborts, which the fuzzer records as a crash.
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

int Value(char c) {
	const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	// strchr also matches the terminator, so without the zero test a NUL would give 64, outside
	// the six-bit range. Characters outside the alphabet, '=' included, count as 0.
	const char* p = c ? strchr(alphabet, c) : nullptr;
	return p ? (int)(p - alphabet) : 0;
}

// Decoded byte c lives in group c / 3 of the text; a read from c runs group after group and
// stops after one that holds fewer than 3 bytes.
uint32_t DecodeGroup(const std::string& text, size_t g, uint8_t out[3]) {
	// Text that ends inside a group reads as if padded with '='.
	char c4[4] = { '=', '=', '=', '=' };
	for (size_t i = 0; i < 4 && 4 * g + i < text.size(); ++i) c4[i] = text[4 * g + i];
	if (c4[0] == '=') return 0;
	int a = Value(c4[0]), b = Value(c4[1]), c = Value(c4[2]), d = Value(c4[3]);
	// For "TWFu" the values are 19, 22, 5 and 46, which give the bytes 77, 97 and 110, "Man".
	out[0] = (uint8_t)((a << 2) | (b >> 4));
	if (c4[2] == '=') return 1;
	out[1] = (uint8_t)(((b & 15) << 4) | (c >> 2));
	if (c4[3] == '=') return 2;
	out[2] = (uint8_t)(((c & 3) << 6) | d);
	return 3;
}

std::string ReadFrom(const std::string& text, size_t cursor, size_t size) {
	std::string out;
	while (out.size() < size) {
		uint8_t group[3];
		uint32_t count = DecodeGroup(text, cursor / 3, group);
		size_t d = cursor % 3;
		if (count <= d) break;
		// From cursor 4 with size 5, the first pass takes 2 bytes of group 1 and the next takes 3
		// from group 2.
		size_t n = std::min<size_t>({ 3 - d, size - out.size(), count - d });
		out.append((const char*)group + d, n);
		cursor += n;
		if (count < 3) break;
	}
	return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzedDataProvider fdp(data, size);
	uint8_t flags = fdp.ConsumeIntegral<uint8_t>();
	struct Op { uint8_t kind; uint32_t pos; uint32_t len; };
	std::vector<Op> ops(fdp.ConsumeIntegralInRange<size_t>(0, 32));
	for (Op& op : ops) {
		op.kind = fdp.ConsumeIntegral<uint8_t>();
		op.pos = fdp.ConsumeIntegralInRange<uint32_t>(0, 3000);
		op.len = fdp.ConsumeIntegralInRange<uint32_t>(0, 3000);
	}
	std::string text = fdp.ConsumeRemainingBytesAsString();
	const bool forwardOnly = (flags & 1) != 0;

	USBlockStream block;
	block.SetBuffer(&text[0], (uint32_t)text.size(), (uint32_t)text.size());
	ForwardOnly pipe(text);
	USBase64DecodeReader reader;
	if (!reader.Open(forwardOnly ? (USStreamBase*)&pipe : (USStreamBase*)&block)) abort();
	// Matches the upper limit of op.len, so a read cannot overrun it.
	std::vector<uint8_t> buffer(3000);
	for (const Op& op : ops) {
		if (op.kind % 3 == 0) {
			reader.SetCursor(op.pos);
			continue;
		}
		// Asked of the reader, not taken from op.pos, so the reference starts wherever the seek
		// really ended.
		uint32_t cur = reader.GetCursor();
		uint32_t got = reader.ReadBytes(buffer.data(), op.len);
		const std::string expected = ReadFrom(text, cur, op.len);
		// Must come before memcmp, which would otherwise read past the end of expected.
		if (got > expected.size()) abort();
		if (got && memcmp(buffer.data(), expected.data(), got) != 0) abort();
		if (!forwardOnly && got != expected.size()) abort();  // a pipe may fail to go back, never give wrong bytes
		if (reader.GetCursor() != cur + got) abort();
	}

	// The writer's text, in any split, decodes back to the same bytes.
	USChunkedStream encoded;
	USBase64EncodeWriter writer;
	writer.Open(&encoded);
	for (size_t at = 0; at < text.size();) {
		// At least 1, so the loop always advances. With flags 6 the chunks start at 4, 8 and 6
		// bytes, crossing the 3-byte groups at varying offsets.
		size_t n = std::min<size_t>(text.size() - at, 1 + (flags >> 1) + at % 5);
		if (writer.WriteBytes(text.data() + at, (uint32_t)n) != n) abort();
		at += n;
	}
	writer.Close();
	// A partial last group still takes four characters: 4 bytes give 8.
	if (encoded.GetLength() != (text.size() + 2) / 3 * 4) abort();
	encoded.SetCursor(0);
	USBase64DecodeReader back;
	back.Open(&encoded);
	// The 3 spare bytes let a reader that returns too much show up in n.
	std::string decoded(text.size() + 3, '\0');
	uint32_t n = back.ReadBytes(&decoded[0], (uint32_t)decoded.size());
	if (n != text.size() || memcmp(decoded.data(), text.data(), n) != 0) abort();
	return 0;
}

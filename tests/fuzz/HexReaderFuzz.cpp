// HexReaderFuzz.cpp: libFuzzer target: the hex reader over arbitrary text in reads of random
// sizes, checked against a pair-by-pair reference; plus writer round trips.
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <core/streams/USHexDecodeReader.h>
#include <core/streams/USHexEncodeWriter.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A character that is not a hex digit gives 255 rather than an error, so the reference still makes
// a byte from a bad pair: "g1" is 255 * 16 + 1 = 4081, masked to 0xF1.
unsigned Digit(char c) {
	if (c >= '0' && c <= '9') return (unsigned)(c - '0');
	if (c >= 'a' && c <= 'f') return (unsigned)(c - 'a' + 10);
	if (c >= 'A' && c <= 'F') return (unsigned)(c - 'A' + 10);
	return 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzedDataProvider fdp(data, size);
	std::vector<uint32_t> reads(fdp.ConsumeIntegralInRange<size_t>(0, 16));
	for (uint32_t& r : reads) r = fdp.ConsumeIntegralInRange<uint32_t>(0, 1200);
	std::string text = fdp.ConsumeRemainingBytesAsString();
	std::string expected;
	// The bound i + 1 < size drops an unpaired last character, so "abc" gives the single byte
	// 0xAB.
	for (size_t i = 0; i + 1 < text.size(); i += 2) expected += (char)((Digit(text[i]) * 16 + Digit(text[i + 1])) & 0xFF);

	USBlockStream block;
	block.SetBuffer(&text[0], (uint32_t)text.size(), (uint32_t)text.size());
	USHexDecodeReader reader;
	reader.Open(&block);
	std::vector<uint8_t> buffer(1200);
	size_t at = 0;
	for (uint32_t want : reads) {
		uint32_t got = reader.ReadBytes(buffer.data(), want);
		// A read may come up short only at the end of the decoded data. This check also keeps at
		// within expected.size(), so the subtraction cannot wrap.
		if (got != std::min<size_t>(want, expected.size() - at)) abort();
		if (got && memcmp(buffer.data(), expected.data() + at, got) != 0) abort();
		at += got;
		if (reader.GetCursor() != at) abort();
	}

	USChunkedStream encoded;
	USHexEncodeWriter writer;
	writer.Open(&encoded);
	// The count returned is in source bytes, not in the hex digits written.
	if (writer.WriteBytes(text.data(), (uint32_t)text.size()) != text.size()) abort();
	writer.Close();
	encoded.SetCursor(0);
	USHexDecodeReader back;
	back.Open(&encoded);
	// One byte more than was encoded is asked for, so the reader must stop at the end by itself;
	// it also keeps the buffer non-empty for empty text.
	std::string decoded(text.size() + 1, '\0');
	uint32_t n = back.ReadBytes(&decoded[0], (uint32_t)decoded.size());
	if (n != text.size() || memcmp(decoded.data(), text.data(), n) != 0) abort();
	return 0;
}

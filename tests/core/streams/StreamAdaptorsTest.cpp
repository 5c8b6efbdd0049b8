// StreamAdaptorsTest.cpp: base64, hex and deflate readers and writers, the block codec and
// the string base64 helpers.
#include "AdaptorTestStreams.h"
#include <core/strings/STLString.h>
#include <core/streams/USBase64DecodeReader.h>
#include <core/streams/USBase64EncodeWriter.h>
#include <core/streams/USCompressWriter.h>
#include <core/streams/USDecompressReader.h>
#include <core/streams/USHexDecodeReader.h>
#include <core/streams/USHexEncodeWriter.h>
#include <core/streams/USZipCodec.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Base64Encode(const std::string& bytes, const std::vector<size_t>& splits = {}) {
	USChunkedStream text;
	USBase64EncodeWriter writer;
	EXPECT_TRUE(writer.Open(&text));
	size_t at = 0;
	for (size_t cut : splits) {
		writer.WriteBytes(bytes.data() + at, (uint32_t)(cut - at));
		at = cut;
	}
	writer.WriteBytes(bytes.data() + at, (uint32_t)(bytes.size() - at));
	writer.Close();
	return ChunkedContents(text);
}

std::string ReadAll(USStreamBase& stream, uint32_t step, uint32_t limit = 1 << 20) {
	std::string out;
	std::vector<char> buffer(step);
	while (out.size() < limit) {
		uint32_t n = stream.ReadBytes(buffer.data(), step);
		if (n == 0) break;
		out.append(buffer.data(), n);
	}
	return out;
}

// Independent references straight from zlib: raw deflate and a one-shot raw inflate.
std::string ZlibDeflate(const std::string& bytes, int level = 9) {
	z_stream zs = {};
	deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
	std::string out(deflateBound(&zs, bytes.size()) + 16, '\0');
	zs.next_in = (Bytef*)bytes.data();
	zs.avail_in = (uInt)bytes.size();
	zs.next_out = (Bytef*)&out[0];
	zs.avail_out = (uInt)out.size();
	EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
	out.resize(zs.total_out);
	deflateEnd(&zs);
	return out;
}

std::string ZlibInflate(const std::string& deflated) {
	z_stream zs = {};
	inflateInit2(&zs, -15);
	std::string out(1 << 20, '\0');
	zs.next_in = (Bytef*)deflated.data();
	zs.avail_in = (uInt)deflated.size();
	zs.next_out = (Bytef*)&out[0];
	zs.avail_out = (uInt)out.size();
	inflate(&zs, Z_FINISH);
	out.resize(zs.total_out);
	inflateEnd(&zs);
	return out;
}

// Text that compresses well but not trivially, so the compressed data spans several reads.
std::string SampleText(size_t size, uint32_t seed = 7) {
	static const char* kWords[] = { "stream ", "deflate ", "window ", "block ", "cursor ", "seek\n", "zlib ", "a " };
	std::mt19937 rng(seed);
	std::string out;
	while (out.size() < size) {
		out += kWords[rng() % 8];
		if (rng() % 5 == 0) out += (char)('0' + rng() % 10);
	}
	out.resize(size);
	return out;
}

std::string RandomBytes(size_t size, uint32_t seed) {
	std::mt19937 rng(seed);
	std::string out(size, '\0');
	for (char& c : out) c = (char)(rng() & 0xFF);
	return out;
}

}  // namespace

// --- base64 ---

TEST(Base64Test, Rfc4648Vectors) {
	const std::pair<std::string, std::string> kVectors[] = {
		{ "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
		{ "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
	};
	for (const auto& [plain, text] : kVectors) {
		EXPECT_EQ(Base64Encode(plain), text);
		STLString s;
		s.EncodeBase64(plain.data(), plain.size());
		EXPECT_EQ(s, text);
		// Decoding in one read and one byte per read give the same bytes, then nothing more.
		for (uint32_t step : { 100u, 1u }) {
			USBlockStream source;
			source.SetBuffer((void*)text.data(), (uint32_t)text.size(), (uint32_t)text.size());
			USBase64DecodeReader reader;
			ASSERT_TRUE(reader.Open(&source));
			EXPECT_EQ(ReadAll(reader, step), plain) << text << " step " << step;
			char extra;
			EXPECT_EQ(reader.ReadBytes(&extra, 1), 0u);
		}
		char buffer[8] = {};
		EXPECT_EQ(STLString(text).DecodeBase64(buffer, plain.size()), plain.size());
		EXPECT_EQ(std::string(buffer, plain.size()), plain);
	}
}

TEST(Base64Test, SplitWritesEqualOneWrite) {
	std::string bytes = RandomBytes(50, 3);
	std::string whole = Base64Encode(bytes);
	for (size_t a = 0; a <= bytes.size(); a += 1) {
		for (size_t b = a; b <= bytes.size(); b += 7) EXPECT_EQ(Base64Encode(bytes, { a, b }), whole) << a << "," << b;
	}
	EXPECT_EQ(Base64Encode(std::string("\xFF\x00", 2), { 1 }), Base64Encode(std::string("\xFF\x00", 2)));
	EXPECT_EQ(Base64Encode(std::string("\xFF\x00", 2)), "/wA=");
}

TEST(Base64Test, WriterCountsAndWritesNothingWhenEmpty) {
	USChunkedStream text;
	USBase64EncodeWriter writer;
	EXPECT_EQ(writer.GetCaps(), 0u);
	EXPECT_EQ(writer.WriteBytes("abc", 3), 0u);  // detached
	writer.Open(&text);
	EXPECT_EQ(writer.GetCaps(), (uint32_t)USStreamBase::CAN_WRITE);
	writer.Close();
	EXPECT_EQ(text.GetLength(), 0u);
	writer.Open(&text);
	writer.WriteBytes("abcd", 4);
	EXPECT_EQ(writer.GetCursor(), 4u);
	EXPECT_EQ(writer.GetLength(), 4u);
	EXPECT_EQ(writer.SetCursor(0), -1);
	EXPECT_EQ(ChunkedContents(text), "YWJj");  // the last group waits for Close
	writer.Close();
	EXPECT_EQ(ChunkedContents(text), "YWJjZA==");
}

TEST(Base64Test, ReaderSeeksBackButNotForward) {
	std::string text = "SGVsbG8sIHdvcmxkIQ==";  // "Hello, world!"
	USBlockStream source;
	source.SetBuffer(&text[0], (uint32_t)text.size(), (uint32_t)text.size());
	USBase64DecodeReader reader;
	reader.Open(&source);
	EXPECT_EQ(reader.GetLength(), 0u);
	EXPECT_EQ(reader.Seek(4, USStreamBase::SEEK_FROM_SET), -1);
	char buffer[32];
	EXPECT_EQ(reader.ReadBytes(buffer, 7), 7u);
	EXPECT_EQ(std::string(buffer, 7), "Hello, ");
	EXPECT_EQ(reader.Seek(0, USStreamBase::SEEK_FROM_SET), 0);
	EXPECT_EQ(ReadAll(reader, 5), "Hello, world!");
	EXPECT_EQ(reader.Seek(-6, USStreamBase::SEEK_FROM_CUR), 0);
	EXPECT_EQ(ReadAll(reader, 32), "world!");
}

TEST(Base64Test, ReaderStartsAtSourceCursorAndStopsAtPadding) {
	std::string text = "xxxxQUJD";  // "ABC" after four characters of something else
	USBlockStream source;
	source.SetBuffer(&text[0], (uint32_t)text.size(), (uint32_t)text.size());
	source.SetCursor(4);
	USBase64DecodeReader reader;
	reader.Open(&source);
	EXPECT_EQ(ReadAll(reader, 2), "ABC");
	// Text after a padded group is not decoded.
	std::string padded = "QQ==QUJD";
	source.SetBuffer(&padded[0], (uint32_t)padded.size(), (uint32_t)padded.size());
	reader.Open(&source);
	EXPECT_EQ(ReadAll(reader, 10), "A");
}

// Regression: a cursor moved past the text made the group load read from wherever the
// source happened to stand, since the source's refusal to seek was ignored.
TEST(Base64Test, CursorPastTheTextReadsNothing) {
	std::string text = "QUJDREVGR0hJ";  // "ABCDEFGHI"
	USBlockStream source;
	source.SetBuffer(&text[0], (uint32_t)text.size(), (uint32_t)text.size());
	USBase64DecodeReader reader;
	reader.Open(&source);
	char buffer[16];
	EXPECT_EQ(reader.ReadBytes(buffer, 3), 3u);
	EXPECT_EQ(reader.SetCursor(30), 0);
	EXPECT_EQ(reader.ReadBytes(buffer, 16), 0u);
	reader.SetCursor(6);
	EXPECT_EQ(ReadAll(reader, 16), "GHI");
}

TEST(Base64Test, ReaderOverForwardOnlySourceDecodesFrontToBack) {
	ForwardOnlyStream source("Zm9vYmFyYmF6");  // "foobarbaz"
	USBase64DecodeReader reader;
	reader.Open(&source);
	EXPECT_EQ(ReadAll(reader, 2), "foobarbaz");
	// Going back needs a seek the source cannot make: nothing, rather than wrong bytes.
	reader.SetCursor(0);
	char buffer[4];
	EXPECT_EQ(reader.ReadBytes(buffer, 4), 0u);
}

TEST(Base64Test, StringHelpers) {
	std::string bytes = RandomBytes(16, 11);
	STLString text;
	text.EncodeBase64(bytes.data(), bytes.size());
	EXPECT_EQ(text.size(), 24u);
	EXPECT_EQ(text.substr(22), "==");
	char back[16];
	EXPECT_EQ(text.DecodeBase64(back, sizeof(back)), 16u);
	EXPECT_EQ(std::string(back, 16), bytes);
	// At most size bytes go into the buffer.
	char small[4] = { 1, 2, 3, 4 };
	EXPECT_EQ(text.DecodeBase64(small, 3), 3u);
	EXPECT_EQ(std::string(small, 3), bytes.substr(0, 3));
	EXPECT_EQ(small[3], 4);
	text.EncodeBase64(bytes.data(), 0);
	EXPECT_TRUE(text.empty());
}

// --- hex ---

TEST(HexTest, EncodeAndDecode) {
	USChunkedStream text;
	USHexEncodeWriter writer;
	writer.Open(&text);
	EXPECT_EQ(writer.WriteBytes("\x00\xAB", 2), 2u);
	EXPECT_EQ(writer.GetCursor(), 2u);
	writer.Close();
	EXPECT_EQ(ChunkedContents(text), "00ab");

	struct Case { std::string text; std::string bytes; } cases[] = {
		{ "00AB", std::string("\x00\xAB", 2) },
		{ "00ab", std::string("\x00\xAB", 2) },
		{ "zz", "\xEF" },      // 255 * 16 + 255, low byte
		{ "abc", "\xAB" },     // the odd last character is dropped
		{ "", "" },
	};
	for (const Case& c : cases) {
		for (uint32_t step : { 1u, 1000u }) {
			USBlockStream source;
			source.SetBuffer((void*)c.text.data(), (uint32_t)c.text.size(), (uint32_t)c.text.size());
			USHexDecodeReader reader;
			reader.Open(&source);
			EXPECT_EQ(ReadAll(reader, step), c.bytes) << c.text;
			EXPECT_EQ(reader.GetCursor(), c.bytes.size());
			EXPECT_EQ(reader.GetCaps(), (uint32_t)USStreamBase::CAN_READ);
		}
	}
}

TEST(HexTest, LargeRunsAndShortTarget) {
	std::string bytes = RandomBytes(3000, 5);
	STLString expected;
	expected.EncodeHex(bytes.data(), bytes.size());
	USChunkedStream text;
	USHexEncodeWriter writer;
	writer.Open(&text);
	EXPECT_EQ(writer.WriteBytes(bytes.data(), (uint32_t)bytes.size()), 3000u);
	EXPECT_EQ(ChunkedContents(text), expected);

	text.SetCursor(0);
	USHexDecodeReader reader;
	reader.Open(&text);
	EXPECT_EQ(ReadAll(reader, 1500), bytes);

	// A target that takes 5 characters holds two whole bytes; the writer says so.
	LimitedSink sink(5);
	writer.Open(&sink);
	EXPECT_EQ(writer.WriteBytes(bytes.data(), 10), 2u);
	EXPECT_EQ(writer.GetCursor(), 2u);
}

// --- deflate ---

TEST(DeflateTest, ReaderRandomSeeksMatchOneShotInflate) {
	for (uint32_t size : { 0u, 1u, 2048u, 4096u, 10000u }) {
		std::string plain = SampleText(size, size);
		std::string deflated = ZlibDeflate(plain);
		ASSERT_EQ(ZlibInflate(deflated), plain);
		USBlockStream source;
		source.SetBuffer(&deflated[0], (uint32_t)deflated.size(), (uint32_t)deflated.size());
		USDecompressReader reader;
		ASSERT_TRUE(reader.Open(&source));
		std::mt19937 rng(size + 1);
		std::vector<char> buffer(5000);
		for (int i = 0; i < 300; ++i) {
			uint32_t at = rng() % (size + 100);
			uint32_t want = rng() % 5000;
			ASSERT_EQ(reader.SetCursor(at), 0);
			uint32_t got = reader.ReadBytes(buffer.data(), want);
			uint32_t expected = at >= size ? 0 : std::min<uint32_t>(want, size - at);
			ASSERT_EQ(got, expected) << "size " << size << " at " << at << " want " << want;
			ASSERT_EQ(std::string(buffer.data(), got), plain.substr(std::min(at, size), got));
		}
		// Sequential reads reach the end; the length is then exact.
		reader.SetCursor(0);
		EXPECT_EQ(ReadAll(reader, 100), plain);
		EXPECT_EQ(reader.GetLength(), size);
		EXPECT_TRUE(reader.IsAtEnd());
	}
}

TEST(DeflateTest, ReaderBackAndForthAcrossBlocks) {
	std::string plain = SampleText(10000);
	std::string deflated = ZlibDeflate(plain);
	USBlockStream source;
	source.SetBuffer(&deflated[0], (uint32_t)deflated.size(), (uint32_t)deflated.size());
	USDecompressReader reader;
	reader.Open(&source);
	std::vector<char> buffer(6000);
	ASSERT_EQ(reader.ReadBytes(buffer.data(), 6000), 6000u);
	EXPECT_EQ(std::string(buffer.data(), 6000), plain.substr(0, 6000));
	EXPECT_EQ(reader.GetLength(), 6000u);  // the furthest read until the end is seen
	ASSERT_EQ(reader.Seek(0, USStreamBase::SEEK_FROM_SET), 0);
	ASSERT_EQ(reader.ReadBytes(buffer.data(), 2048), 2048u);
	EXPECT_EQ(std::string(buffer.data(), 2048), plain.substr(0, 2048));
	ASSERT_EQ(reader.ReadBytes(buffer.data(), 6000 - 2048), 6000u - 2048);
	EXPECT_EQ(std::string(buffer.data(), 6000 - 2048), plain.substr(2048, 6000 - 2048));
	EXPECT_EQ(reader.Seek(7000, USStreamBase::SEEK_FROM_SET), -1);  // beyond what is known
}

// Regression (found by fuzzing): with very compressible data zlib takes in all of its input
// while output is still pending; stopping because the source had no more bytes lost the rest.
TEST(DeflateTest, ReaderDrainsOutputPendingAfterLastInput) {
	struct Case { uint32_t size; int level; } cases[] = { { 2049, 1 }, { 4099, 9 }, { 4101, 6 }, { 100000, 9 } };
	for (const Case& c : cases) {
		std::string plain(c.size, 'a');
		std::string deflated = ZlibDeflate(plain, c.level);
		USBlockStream source;
		source.SetBuffer(&deflated[0], (uint32_t)deflated.size(), (uint32_t)deflated.size());
		USDecompressReader reader;
		reader.Open(&source);
		EXPECT_EQ(ReadAll(reader, 2528, 200000).size(), c.size);
		EXPECT_EQ(reader.GetLength(), c.size);
	}
}

TEST(DeflateTest, ReaderStartsAtSourceCursor) {
	std::string plain = SampleText(3000);
	std::string data = "head" + ZlibDeflate(plain);
	USBlockStream source;
	source.SetBuffer(&data[0], (uint32_t)data.size(), (uint32_t)data.size());
	source.SetCursor(4);
	USDecompressReader reader;
	reader.Open(&source);
	EXPECT_EQ(ReadAll(reader, 1000), plain);
	reader.SetCursor(10);
	EXPECT_EQ(ReadAll(reader, 1000), plain.substr(10));  // the restart goes back to the base, not 0
}

// Regression: over a source that cannot seek, going back to a block no longer held used to
// restart on the source's current position and hand out bytes of some later place.
TEST(DeflateTest, ReaderRefusesBackwardSeekOverForwardOnlySource) {
	std::string plain = SampleText(10000, 3);
	ForwardOnlyStream source(ZlibDeflate(plain));
	USDecompressReader reader;
	ASSERT_TRUE(reader.Open(&source));
	std::vector<char> buffer(7000);
	ASSERT_EQ(reader.ReadBytes(buffer.data(), 7000), 7000u);
	// Blocks 2 and 3 (4096 ... 8191) are still held: moving inside them is fine.
	EXPECT_EQ(reader.SetCursor(4500), 0);
	ASSERT_EQ(reader.ReadBytes(buffer.data(), 100), 100u);
	EXPECT_EQ(std::string(buffer.data(), 100), plain.substr(4500, 100));
	// Block 0 is gone and the source cannot go back: refused, the cursor stays.
	EXPECT_EQ(reader.Seek(0, USStreamBase::SEEK_FROM_SET), -1);
	EXPECT_EQ(reader.GetCursor(), 4600u);
	// Forward still works, continuing the inflater.
	EXPECT_EQ(ReadAll(reader, 999), plain.substr(4600));
}

TEST(DeflateTest, ReaderOnTruncatedAndCorruptData) {
	std::string plain = SampleText(10000, 9);
	std::string deflated = ZlibDeflate(plain);
	std::string truncated = deflated.substr(0, deflated.size() / 2);
	USBlockStream source;
	source.SetBuffer(&truncated[0], (uint32_t)truncated.size(), (uint32_t)truncated.size());
	USDecompressReader reader;
	reader.Open(&source);
	std::string got = ReadAll(reader, 333);
	EXPECT_LT(got.size(), plain.size());
	EXPECT_EQ(got, plain.substr(0, got.size()));
	EXPECT_EQ(reader.GetLength(), got.size());

	std::string corrupt(200, '\xFF');  // block type 3: invalid
	source.SetBuffer(&corrupt[0], (uint32_t)corrupt.size(), (uint32_t)corrupt.size());
	reader.Open(&source);
	// The fault goes to the log manager (none here), not to the standard streams.
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	char buffer[64];
	EXPECT_EQ(reader.ReadBytes(buffer, 64), 0u);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DeflateTest, BadLevelAndWindowBitsAreRefused) {
	USChunkedStream target;
	USCompressWriter writer;
	writer.SetLevel(12);
	EXPECT_FALSE(writer.Open(&target));
	EXPECT_EQ(writer.GetCaps(), 0u);
	writer.SetLevel(9);
	writer.SetWindowBits(99);
	EXPECT_FALSE(writer.Open(&target));
	writer.SetWindowBits(-15);
	EXPECT_TRUE(writer.Open(&target));

	USDecompressReader reader;
	reader.SetWindowBits(99);
	EXPECT_FALSE(reader.Open(&target));
	EXPECT_EQ(reader.GetCaps(), 0u);
	char c;
	EXPECT_EQ(reader.ReadBytes(&c, 1), 0u);
}

TEST(DeflateTest, WriterRoundTripsAtEveryLevelAndWriteSize) {
	// Incompressible input at level 0 makes outputs that fill the 2 KB buffer exactly; no
	// such pass may be reported as a zlib error.
	std::string plain = RandomBytes(20000, 1) + SampleText(30000, 2);
	testing::internal::CaptureStdout();
	for (int level = 0; level <= 9; level += 3) {
		for (uint32_t step : { 1u, 777u, 2048u, 65536u }) {
			USChunkedStream target;
			USCompressWriter writer;
			writer.SetLevel(level);
			ASSERT_TRUE(writer.Open(&target));
			for (size_t at = 0; at < plain.size(); at += step) {
				uint32_t n = (uint32_t)std::min<size_t>(step, plain.size() - at);
				ASSERT_EQ(writer.WriteBytes(plain.data() + at, n), n);
			}
			EXPECT_EQ(writer.GetCursor(), 0u);
			EXPECT_EQ(writer.GetLength(), 0u);
			writer.Close();
			EXPECT_EQ(ZlibInflate(ChunkedContents(target)), plain) << "level " << level << " step " << step;
			EXPECT_EQ(writer.GetLevel(), level);  // kept for the next open
		}
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DeflateTest, WriterReportsLostOutput) {
	std::string plain = RandomBytes(200000, 4);
	LimitedSink sink(100);
	USCompressWriter writer;
	writer.SetLevel(0);
	ASSERT_TRUE(writer.Open(&sink));
	// The target took only part of the compressed output: the write cannot claim success.
	EXPECT_EQ(writer.WriteBytes(plain.data(), (uint32_t)plain.size()), 0u);
	EXPECT_EQ(writer.WriteBytes(plain.data(), 10), 0u);
	writer.Close();
	EXPECT_EQ(sink.Bytes().size(), 100u);
}

TEST(DeflateTest, EmptyStreamRoundTrip) {
	USChunkedStream target;
	{
		USCompressWriter writer;
		writer.Open(&target);
	}  // the destructor finishes the stream
	EXPECT_EQ(ChunkedContents(target), std::string("\x03\x00", 2));
	target.SetCursor(0);
	USDecompressReader reader;
	reader.Open(&target);
	char c;
	EXPECT_EQ(reader.ReadBytes(&c, 1), 0u);
	EXPECT_EQ(reader.GetLength(), 0u);
	EXPECT_TRUE(reader.IsAtEnd());
}

// --- block codec ---

TEST(ZipCodecTest, RoundTripAndFailures) {
	std::string plain = SampleText(50000, 5);
	USLeanArray<uint8_t> deflated;
	ASSERT_EQ(USZipCodec::DeflateInto(plain.data(), (uint32_t)plain.size(), deflated, 9), 0);
	std::string packed((const char*)deflated.Data(), deflated.Size());
	EXPECT_EQ(ZlibInflate(packed), plain);

	USLeanArray<uint8_t> inflated;
	ASSERT_EQ(USZipCodec::InflateInto(deflated.Data(), deflated.Size(), inflated), 0);
	EXPECT_EQ(std::string((const char*)inflated.Data(), inflated.Size()), plain);

	// Failures leave the output alone.
	USLeanArray<uint8_t> untouched;
	untouched.Init(3);
	EXPECT_EQ(USZipCodec::InflateInto(deflated.Data(), deflated.Size() / 2, untouched), Z_DATA_ERROR);
	EXPECT_EQ(USZipCodec::InflateInto("\xFF\xFF\xFF\xFF", 4, untouched), Z_DATA_ERROR);
	EXPECT_EQ(USZipCodec::DeflateInto(plain.data(), 10, untouched, 12), Z_STREAM_ERROR);
	EXPECT_EQ(untouched.Size(), 3u);

	ASSERT_EQ(USZipCodec::DeflateInto("", 0, deflated, 9), 0);
	ASSERT_EQ(USZipCodec::InflateInto(deflated.Data(), deflated.Size(), inflated), 0);
	EXPECT_EQ(inflated.Size(), 0u);
}

TEST(ZipCodecTest, BoundedInflateStopsAtTheLimit) {
	// 1 MB of zeros deflates to about a kilobyte: without a limit, small data claims much memory.
	std::string plain(1 << 20, '\0');
	USLeanArray<uint8_t> deflated;
	ASSERT_EQ(USZipCodec::DeflateInto(plain.data(), (uint32_t)plain.size(), deflated, 9), 0);
	const uint32_t limits[] = {0, 1, 24, 16384, 16385, 1u << 20, (1u << 20) + 7};
	for (uint32_t limit : limits) {
		USLeanArray<uint8_t> inflated;
		ASSERT_EQ(USZipCodec::InflateInto(deflated.Data(), deflated.Size(), inflated, limit), 0) << limit;
		EXPECT_EQ(inflated.Size(), std::min<uint32_t>(limit, 1u << 20)) << limit;
	}
	// Bad data within the limit is still an error.
	USLeanArray<uint8_t> untouched;
	EXPECT_EQ(USZipCodec::InflateInto("\xFF\xFF\xFF\xFF", 4, untouched, 100), Z_DATA_ERROR);
	EXPECT_EQ(USZipCodec::InflateInto(deflated.Data(), deflated.Size() / 2, untouched, 2u << 20), Z_DATA_ERROR);
}

TEST(ZipCodecTest, ErrorTexts) {
	struct Case { int code; const char* text; } cases[] = {
		{ Z_VERSION_ERROR, "zpipe: zlib version mismatch!" },
		{ Z_MEM_ERROR, "zpipe: out of memory" },
		{ Z_DATA_ERROR, "zpipe: invalid or incomplete deflate data" },
		{ Z_STREAM_ERROR, "zpipe: invalid compression level" },
		{ Z_OK, "zpipe: ok" },
		{ Z_STREAM_END, "zpipe: ok" },
		// Regression: these two used to fall through to "ok".
		{ Z_NEED_DICT, "zpipe: invalid or incomplete deflate data" },
		{ Z_BUF_ERROR, "zpipe: buffer error" },
	};
	for (const Case& c : cases) EXPECT_STREQ(USZipCodec::ErrorText(c.code), c.text) << c.code;
}

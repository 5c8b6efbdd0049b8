// StreamsTest.cpp: the stream base's seek, peek, print, text and copy operations, the block
// and chunked memory streams, and the file stream's six open modes.
#include "FilesTestUtil.h"
#include "ZipTestWriter.h"
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <core/streams/USFileHandleStream.h>
#include <gtest/gtest.h>
#include <cstring>
#include <cwchar>

namespace {

// A stream that cannot tell its length: seeks may only go backwards.
class UnknownLengthStream : public USStreamBase {
public:
	uint32_t GetCaps() override { return CAN_READ | CAN_SEEK; }
	uint32_t GetCursor() override { return mCursor; }
	int SetCursor(uint32_t position) override {
		mCursor = position;
		return 0;
	}
	uint32_t mCursor = 100;
};

// A sink that accepts at most mLimit bytes per write.
class ShortSink : public USChunkedStream {
public:
	uint32_t WriteBytes(const void* buffer, uint32_t size) override {
		return USChunkedStream::WriteBytes(buffer, size < mLimit ? size : mLimit);
	}
	uint32_t mLimit = 100;
};

std::string ReadAll(USStreamBase& stream) {
	std::string out(stream.GetLength(), '\0');
	stream.Seek(0, USStreamBase::SEEK_FROM_SET);
	uint32_t n = stream.ReadBytes(&out[0], (uint32_t)out.size());
	out.resize(n);
	return out;
}

} // namespace

TEST(StreamBaseTest, SeekTable) {
	struct Case {
		uint32_t cursor;
		long offset;
		int origin;
		int result;
		uint32_t cursorAfter;
	};
	// The stream holds 10 bytes.
	const Case cases[] = {
		{3, 0, 2, 0, 10},     // to the end
		{3, 1, 2, -1, 3},     // past the end
		{3, -4, 2, 0, 6},     // back from the end
		{3, 7, 0, 0, 7},
		{3, 11, 0, -1, 3},
		{3, 2, 1, 0, 5},
		{3, -3, 1, 0, 0},
		{3, 8, 1, -1, 3},
		{3, -4, 1, -1, 3},    // below 0 wraps to a far forward target: refused
		{3, 99, 3, 0, 0},     // unknown origin: straight to 0
	};
	for (const Case& c : cases) {
		USChunkedStream stream;
		stream.WriteBytes("0123456789", 10);
		stream.SetCursor(c.cursor);
		EXPECT_EQ(stream.Seek(c.offset, c.origin), c.result) << c.offset << " " << c.origin;
		EXPECT_EQ(stream.GetCursor(), c.cursorAfter) << c.offset << " " << c.origin;
	}

	USChunkedStream empty;
	EXPECT_EQ(empty.Seek(5, 0), -1);
	EXPECT_EQ(empty.Seek(0, 0), 0);

	UnknownLengthStream unknown;
	EXPECT_EQ(unknown.Seek(0, 2), -1);
	EXPECT_EQ(unknown.Seek(101, 0), -1);
	EXPECT_EQ(unknown.Seek(40, 0), 0);
	EXPECT_EQ(unknown.GetCursor(), 40u);

	USBlockStream noBuffer;
	EXPECT_EQ(noBuffer.GetCaps(), 0u);
	EXPECT_EQ(noBuffer.Seek(0, 0), -1);
}

TEST(StreamBaseTest, BlockStreamBounds) {
	char small[4];
	USBlockStream stream;
	stream.SetBuffer(small, sizeof(small), 0);
	EXPECT_EQ(stream.GetCaps(), 7u);
	EXPECT_EQ(stream.WriteBytes("0123456789", 10), 4u);
	EXPECT_EQ(stream.GetCursor(), 4u);
	EXPECT_EQ(stream.GetLength(), 4u);

	char block[100];
	memset(block, 'z', sizeof(block));
	stream.SetBuffer(block, sizeof(block), 0);
	stream.SetLength(100);
	EXPECT_EQ(stream.WriteBytes("0123456789", 10), 10u);
	EXPECT_EQ(stream.GetLength(), 100u);
	EXPECT_EQ(stream.GetCursor(), 10u);

	// Regression: a length set below the cursor used to underflow and read past the block.
	stream.SetLength(5);
	char out[200];
	EXPECT_EQ(stream.ReadBytes(out, sizeof(out)), 0u);
	// A cursor put beyond the capacity writes nothing.
	stream.SetCursor(500);
	EXPECT_EQ(stream.WriteBytes("x", 1), 0u);
}

TEST(StreamBaseTest, ChunkedStreamAtChunkBoundaries) {
	for (uint32_t size : {2047u, 2048u, 2049u, 4096u}) {
		std::string data = TestPattern(size, size);
		USChunkedStream stream;
		EXPECT_EQ(stream.WriteBytes(data.data(), size), size);
		EXPECT_EQ(stream.GetLength(), size);
		EXPECT_EQ(stream.GetChunkCount(), size / 2048 + 1) << size;
		std::string back(4096 + 16, '\0');
		stream.Seek(0, 0);
		EXPECT_EQ(stream.ReadBytes(&back[0], (uint32_t)back.size()), size);
		EXPECT_EQ(back.substr(0, size), data);

		// Reads and overwrites that straddle the first boundary.
		stream.Seek(2040, 0);
		char piece[16];
		uint32_t n = stream.ReadBytes(piece, sizeof(piece));
		EXPECT_EQ(n, size - 2040 < 16 ? size - 2040 : 16u);
		EXPECT_EQ(std::string(piece, n), data.substr(2040, n));
		stream.Seek(2044, 0);
		stream.WriteBytes("ABCDEFGH", 8);
		data.replace(2044, 8, "ABCDEFGH");
		EXPECT_EQ(ReadAll(stream), data.substr(0, stream.GetLength()));
	}

	// Small chunks: many boundaries inside one write and one read.
	USChunkedStream small;
	small.Reset(7);
	std::string data = TestPattern(1000, 9);
	for (size_t i = 0; i < data.size(); i += 33) small.WriteBytes(data.data() + i, (uint32_t)std::min<size_t>(33, data.size() - i));
	EXPECT_EQ(ReadAll(small), data);
	small.Clear();
	EXPECT_EQ(small.GetLength(), 0u);
	EXPECT_EQ(small.GetChunkSize(), 7u);
}

TEST(StreamBaseTest, ChunkedStreamRefusesWrapAndReadsNothingPastLength) {
	USChunkedStream stream;
	stream.WriteBytes("abc", 3);
	// Regression: an end past 4 GiB used to wrap and write at the start of the stream.
	stream.SetCursor(0xFFFFFFF0u);
	EXPECT_EQ(stream.WriteBytes("0123456789abcdefghij", 20), 0u);
	EXPECT_EQ(stream.GetLength(), 3u);
	EXPECT_EQ(ReadAll(stream), "abc");
	// Regression: a cursor beyond the length used to underflow the byte count on reads.
	stream.SetCursor(10);
	char out[8];
	EXPECT_EQ(stream.ReadBytes(out, sizeof(out)), 0u);
	// Writing after a gap leaves zeros in it.
	stream.WriteBytes("Z", 1);
	EXPECT_EQ(ReadAll(stream), std::string("abc\0\0\0\0\0\0\0Z", 11));
}

// Regression: hostile sizes used to commit gigabytes (every chunk up to the cursor was
// allocated, and a chunk size of 1 made the table itself 8 bytes per byte).
TEST(StreamBaseTest, ChunkedStreamCommitsOnlyWhatIsWritten) {
	USChunkedStream stream;
	EXPECT_FALSE(stream.Reserve(0xFFFFFFFEu));  // over the reserve cap: refused, nothing changes
	EXPECT_EQ(stream.GetChunkCount(), 0u);
	stream.SetCursor(0xC0000000u);  // 3 GiB: one chunk allocated, the table only grows
	EXPECT_EQ(stream.WriteBytes("z", 1), 1u);
	EXPECT_EQ(stream.GetLength(), 0xC0000001u);
	stream.SetCursor(0xBFFFFFFEu);
	char out[3];
	ASSERT_EQ(stream.ReadBytes(out, 3), 3u);
	EXPECT_EQ(std::string(out, 3), std::string("\0\0z", 3));

	USChunkedStream tiny;
	tiny.Reset(1);
	tiny.SetCursor(0x80000000u);  // 2^31 one-byte chunks would need a 16 GiB table
	EXPECT_EQ(tiny.WriteBytes("z", 1), 0u);
	EXPECT_EQ(tiny.GetLength(), 0u);
	tiny.SetCursor(0);
	EXPECT_EQ(tiny.WriteBytes("ok", 2), 2u);  // still usable
	tiny.Reset(USChunkedStream::MAX_CHUNK_SIZE + 1);  // refused: the default instead
	EXPECT_EQ(tiny.GetChunkSize(), USChunkedStream::DEFAULT_CHUNK_SIZE);
}

TEST(StreamBaseTest, ChunkedStreamRefusesRoomItCannotHave) {
	// Regression (found by the API sweep): room for 4 GiB in 1-byte chunks needs a chunk
	// table of 2^32 entries, whose count wrapped to 0; reserving now fails and changes nothing.
	USChunkedStream stream;
	stream.Reset(1);
	EXPECT_FALSE(stream.Reserve(0xFFFFFFFFu));
	EXPECT_EQ(stream.GetChunkCount(), 0u);
	EXPECT_EQ(stream.WriteBytes("ok", 2), 2u);
	EXPECT_EQ(ReadAll(stream), "ok");
}

TEST(StreamBaseTest, PeekReadTextAndBool) {
	USChunkedStream stream;
	stream.WriteBytes("ab\0defgh", 8);
	stream.Seek(0, 0);
	char peek[3];
	EXPECT_EQ(stream.PeekBytes(peek, 3), 3u);
	EXPECT_EQ(stream.GetCursor(), 0u);
	EXPECT_EQ(stream.ReadText(10), "ab");  // stops at the zero byte
	stream.Seek(4, 0);
	EXPECT_EQ(stream.ReadText(10), "efgh");  // only 4 left
	EXPECT_EQ(stream.ReadText(0), "");
	EXPECT_TRUE(stream.ReadBool(true));   // nothing left: the default
	EXPECT_FALSE(stream.ReadBool(false));
	stream.Seek(2, 0);
	EXPECT_FALSE(stream.ReadBool(true));  // the zero byte
	EXPECT_TRUE(stream.ReadBool(false));  // 'd'

	std::string big = TestPattern(5000, 3);
	for (char& c : big) c = (char)('a' + (unsigned char)c % 26);
	USChunkedStream bigStream;
	bigStream.WriteBytes(big.data(), (uint32_t)big.size());
	bigStream.Seek(0, 0);
	EXPECT_EQ(bigStream.ReadText(5000), big);

	USBlockStream none;
	EXPECT_EQ(none.PeekBytes(peek, 3), 0u);
}

TEST(StreamBaseTest, PrintFormatsAnyLengthAndStopsOnFormatterFailure) {
	USChunkedStream stream;
	std::string longText(3000, 'q');
	EXPECT_EQ(stream.Print("<%s>%d", longText.c_str(), 42), 3004u);
	EXPECT_EQ(ReadAll(stream), "<" + longText + ">42");
	EXPECT_EQ(stream.Print("%s", ""), 0u);

	// A formatter that fails for every size (an unconvertible wide character) must end.
	const wchar_t bad[] = {(wchar_t)0xD800, 0};
	USChunkedStream failing;
	EXPECT_EQ(failing.Print("%ls", bad), 0u);
	EXPECT_EQ(failing.GetLength(), 0u);

	char area[8];
	USBlockStream readOnly;
	EXPECT_EQ(readOnly.Print("x"), 0u);  // no buffer, no write capability
	readOnly.SetBuffer(area, sizeof(area), 0);
	EXPECT_EQ(readOnly.Print("%d", 123456789), 8u);  // the block takes what fits
}

TEST(StreamBaseTest, CopiesBetweenStreams) {
	std::string data = TestPattern(70000, 5);
	USChunkedStream source;
	source.WriteBytes(data.data(), (uint32_t)data.size());

	source.Seek(0, 0);
	USChunkedStream all;
	EXPECT_EQ(all.WriteAllFrom(source), 70000u);
	EXPECT_EQ(ReadAll(all), data);

	source.Seek(0, 0);
	USChunkedStream part;
	EXPECT_EQ(part.WriteFrom(source, 50000), 50000u);
	EXPECT_EQ(ReadAll(part), data.substr(0, 50000));

	// A short first block ends the copy after one pass.
	USChunkedStream shortSource;
	shortSource.WriteBytes("hello", 5);
	shortSource.Seek(0, 0);
	USChunkedStream sink;
	EXPECT_EQ(sink.WriteAllFrom(shortSource), 5u);

	// A short write ends both copies: nothing after the refused bytes is written.
	for (int useWriteFrom = 0; useWriteFrom < 2; ++useWriteFrom) {
		source.Seek(0, 0);
		ShortSink limited;
		uint32_t n = useWriteFrom ? limited.WriteFrom(source, 70000) : limited.WriteAllFrom(source);
		EXPECT_EQ(n, 100u);
		EXPECT_EQ(ReadAll(limited), data.substr(0, 100));
	}

	USBlockStream noCaps;
	EXPECT_EQ(all.WriteAllFrom(noCaps), 0u);
}

//----------------------------------------------------------------//
// File streams

TEST(FileHandleStreamTest, SixModes) {
	FilesTempDir dir;
	struct Case {
		uint32_t mode;
		bool existing;
		bool opens;
		uint32_t caps;
		uint32_t length;
		const char* after;  // file contents after writing "AB" at the start (null: not checked)
	};
	const Case cases[] = {
		{USFileHandleStream::APPEND, true, true, 7, 10, "0123456789AB"},
		{USFileHandleStream::APPEND, false, true, 7, 0, "AB"},
		{USFileHandleStream::READ, true, true, 5, 10, "0123456789"},
		{USFileHandleStream::READ, false, false, 0, 0, nullptr},
		{USFileHandleStream::READ_WRITE, true, true, 7, 10, "AB23456789"},
		{USFileHandleStream::READ_WRITE, false, false, 0, 0, nullptr},
		{USFileHandleStream::READ_WRITE_AFFIRM, true, true, 7, 10, "AB23456789"},
		{USFileHandleStream::READ_WRITE_AFFIRM, false, true, 7, 0, "AB"},
		{USFileHandleStream::READ_WRITE_NEW, true, true, 7, 0, "AB"},
		{USFileHandleStream::READ_WRITE_NEW, false, true, 7, 0, "AB"},
		{USFileHandleStream::WRITE, true, true, 6, 10, "AB23456789"},
		{USFileHandleStream::WRITE, false, false, 0, 0, nullptr},
	};
	int i = 0;
	for (const Case& c : cases) {
		std::string path = dir / ("f" + std::to_string(i++) + "/deeper/file.txt");
		// Only the two creating modes make missing folders; the others need them in place.
		if (c.existing || c.mode == USFileHandleStream::APPEND) vfs_mkdir((dir / ("f" + std::to_string(i - 1) + "/deeper")).c_str());
		if (c.existing) WriteFile(path, "0123456789");
		USFileHandleStream stream;
		ASSERT_EQ(stream.Open(path.c_str(), c.mode), c.opens) << c.mode << " " << c.existing;
		EXPECT_EQ(stream.GetCaps(), c.caps) << c.mode;
		EXPECT_EQ(stream.GetLength(), c.length) << c.mode;
		if (!c.opens) {
			EXPECT_FALSE(Exists(path));
			continue;
		}
		uint32_t written = stream.WriteBytes("AB", 2);
		EXPECT_EQ(written, c.mode == USFileHandleStream::READ ? 0u : 2u);
		if (written) {
			EXPECT_EQ(stream.GetLength(), strlen(c.after)) << c.mode;
		}
		stream.Close();
		EXPECT_EQ(stream.GetCaps(), 0u);
		EXPECT_EQ(ReadFile(path), c.after) << c.mode;
	}

	USFileHandleStream stream;
	EXPECT_FALSE(stream.Open((dir / "x").c_str(), 6));
	EXPECT_FALSE(stream.Open("", USFileHandleStream::READ_WRITE_NEW));
	EXPECT_FALSE(stream.Open(nullptr, USFileHandleStream::READ_WRITE_NEW));
}

TEST(FileHandleStreamTest, ReadSeekAndReopen) {
	FilesTempDir dir;
	std::string data = TestPattern(40000, 11);
	WriteFile(dir / "data.bin", data);
	USFileHandleStream stream;
	ASSERT_TRUE(stream.OpenRead((dir / "data.bin").c_str()));
	EXPECT_EQ(stream.GetLength(), 40000u);
	EXPECT_EQ(stream.Seek(39990, 0), 0);
	char tail[32];
	EXPECT_EQ(stream.ReadBytes(tail, sizeof(tail)), 10u);
	EXPECT_EQ(std::string(tail, 10), data.substr(39990));
	EXPECT_TRUE(stream.IsAtEnd());
	EXPECT_EQ(stream.Seek(1, 1), -1);

	USChunkedStream copy;
	stream.Seek(0, 0);
	EXPECT_EQ(copy.WriteAllFrom(stream), 40000u);
	EXPECT_EQ(ReadAll(copy), data);

	// A failed open closes the file that was open before it.
	EXPECT_FALSE(stream.OpenRead((dir / "missing").c_str()));
	EXPECT_EQ(stream.GetCaps(), 0u);
	EXPECT_EQ(stream.ReadBytes(tail, 4), 0u);
	EXPECT_EQ(stream.WriteBytes(tail, 4), 0u);
	EXPECT_EQ(stream.SetCursor(0), -1);

	// Relative paths resolve against the file layer's working directory.
	ASSERT_EQ(vfs_chdir(dir.Path().c_str()), 0);
	USFileHandleStream relative;
	ASSERT_TRUE(relative.OpenWrite("made/here.txt"));
	EXPECT_EQ(relative.Print("%s", "relative"), 8u);
	relative.Close();
	EXPECT_EQ(ReadFile(dir / "made/here.txt"), "relative");
}

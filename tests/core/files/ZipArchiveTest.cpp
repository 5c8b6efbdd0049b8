// ZipArchiveTest.cpp: reading zip archives: the end record search, the entry tree, stored and
// deflated entries through whole and windowed reads, and malformed archives.
#include "FilesTestUtil.h"
#include "ZipTestWriter.h"
#include <core/files/ZipArchive.h>
#include <core/files/ZipEntryStream.h>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

// Checks that ZipArchive and ZipEntryStream return the exact bytes of an entry or refuse it in a
// defined way. Apart from one prepared sample archive, the tests compose their input with
// BuildTestZip and go through the fixture's Make, which writes the bytes to disk and opens them.
// Entries are then opened as streams by path, and their content is compared with the source
// strings the archive was built from. Streams share ownership of the archive, which the last test
// relies on. SampleBigText must keep producing the exact content of big.txt in the sample archive.
std::string SampleBigText() {
	std::string s;
	// Each line is 11 bytes, so 1818 lines give 19998 and one more is added, making 20009. The cut
	// to 20000 then leaves "li" of the last line at the end.
	for (int i = 0; s.size() < 20000; ++i) {
		char line[32];
		snprintf(line, sizeof(line), "line %05d\n", i);
		s += line;
	}
	return s.substr(0, 20000);
}

// GoogleTest constructs a new fixture for each TEST_F, so the file counter starts at 0 in every
// test.
struct ZipArchiveTest : ::testing::Test {
	FilesTempDir mDir;
	int mCount = 0;

	// Returns null when Open fails, so callers must check before using the archive. The optional
	// result receives Open's code on success and failure alike. The running number gives a0.zip,
	// a1.zip and so on, so a later call does not overwrite the file of an archive still in use.
	std::shared_ptr<ZipArchive> Make(const std::string& bytes, int* result = nullptr) {
		std::string path = mDir / ("a" + std::to_string(mCount++) + ".zip");
		WriteTestFile(path, bytes);
		auto archive = std::make_shared<ZipArchive>();
		int r = archive->Open(path.c_str());
		if (result) *result = r;
		return r == 0 ? archive : nullptr;
	}

	// Reads the whole entry in pieces of the given size.
	static std::string ReadEntry(ZipEntryStream* stream, size_t piece) {
		std::string out;
		std::string buffer(piece, '\0');
		for (;;) {
			size_t n = stream->Read(&buffer[0], piece);
			if (n == 0) break;
			out.append(buffer, 0, n);
		}
		return out;
	}

	// The result is cut to what Read returned, so a read across the end gives a shorter string and
	// one at the end gives "". The seek is checked with EXPECT because ASSERT needs a function
	// returning void.
	static std::string ReadAt(ZipEntryStream* stream, long position, size_t count) {
		EXPECT_EQ(stream->Seek(position, SEEK_SET), 0);
		std::string out(count, '\0');
		out.resize(stream->Read(&out[0], count));
		return out;
	}
};

// Lets unique_ptr end a stream through ZipEntryStream::Close instead of delete. unique_ptr does
// not call the deleter for null, so a failed Open is harmless here.
struct StreamCloser {
	void operator()(ZipEntryStream* s) const { ZipEntryStream::Close(s); }
};
using StreamPtr = std::unique_ptr<ZipEntryStream, StreamCloser>;

} // namespace

TEST_F(ZipArchiveTest, ReadsArchiveMadeByZipTool) {
	auto archive = std::make_shared<ZipArchive>();
	ASSERT_EQ(archive->Open(KOVA_TEST_DATA_DIR "/files/sample.zip"), 0);

	const ZipDirNode* dir = archive->FindDir("dir/");
	ASSERT_NE(dir, nullptr);
	EXPECT_EQ(dir->mFiles, nullptr);  // the directory entry made a node, not a file
	// Lookup ignores case and one leading slash: both spellings must yield the same node, not just
	// equal ones.
	EXPECT_EQ(archive->FindDir("/DIR/SUB/"), archive->FindDir("dir/sub/"));
	EXPECT_EQ(archive->FindDir("nope/"), nullptr);
	EXPECT_EQ(archive->FindDir(""), archive->GetRoot());
	EXPECT_NE(archive->FindFile("DIR/SUB/A.TXT"), nullptr);
	EXPECT_EQ(archive->FindFile("dir/"), nullptr);
	EXPECT_EQ(archive->FindFile(""), nullptr);

	StreamPtr readme(ZipEntryStream::Open(archive, "readme.txt"));
	ASSERT_TRUE(readme);
	EXPECT_EQ(ReadEntry(readme.get(), 7), "hello from the archive\nsecond line\n");
	StreamPtr inner(ZipEntryStream::Open(archive, "Dir/Sub/a.txt"));
	ASSERT_TRUE(inner);
	EXPECT_EQ(ReadEntry(inner.get(), 100), "inner file\n");

	const std::string big = SampleBigText();
	StreamPtr bigStream(ZipEntryStream::Open(archive, "big.txt"));
	ASSERT_TRUE(bigStream);
	EXPECT_EQ(bigStream->GetSize(), 20000u);
	EXPECT_EQ(ReadEntry(bigStream.get(), 999), big);
	EXPECT_EQ(ReadAt(bigStream.get(), 15000, 300), big.substr(15000, 300));
	EXPECT_EQ(ReadAt(bigStream.get(), 100, 5000), big.substr(100, 5000));  // inflates from the start again
	// Two bytes on either side of offset 2048, so the read has to join data across that edge.
	EXPECT_EQ(ReadAt(bigStream.get(), 2047, 2), big.substr(2047, 2));
	EXPECT_EQ(ZipEntryStream::Open(archive, "missing.txt"), nullptr);
}

TEST_F(ZipArchiveTest, EndRecordSearchAndRefusals) {
	std::vector<TestZipEntry> entries = {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}, {"d.txt", "delta"}};

	// A comment of several kilobytes: the search walks back as far as it must.
	TestZipOptions longComment;
	longComment.mComment = std::string(6000, 'c');
	auto archive = Make(BuildTestZip(entries, longComment));
	ASSERT_NE(archive, nullptr);
	StreamPtr d(ZipEntryStream::Open(archive, "d.txt"));
	ASSERT_TRUE(d);
	EXPECT_EQ(ReadEntry(d.get(), 64), "delta");

	int result = 0;
	TestZipOptions wrongCount;
	// BuildTestZip adds the delta to the per-disk count and leaves the total at 4.
	wrongCount.mDiskEntriesDelta = -1;  // 3 on this disk, 4 in total
	EXPECT_EQ(Make(BuildTestZip(entries, wrongCount), &result), nullptr);
	EXPECT_EQ(result, -1);
	TestZipOptions truncated;
	// Each directory record here takes 46 + 5 + 2 = 53 bytes, so halving 212 leaves 106, exactly
	// two whole records. The end record states the shortened size but still counts four entries,
	// so the mismatch shows up only through the count.
	truncated.mTruncateDirectory = true;
	EXPECT_EQ(Make(BuildTestZip(entries, truncated)), nullptr);
	// At 57 bytes this exceeds the 22 bytes of a minimal end record, so it is refused for lacking
	// the signature, not for its length.
	EXPECT_EQ(Make("not an archive at all, just some text that is long enough"), nullptr);
	EXPECT_EQ(Make("PK\x05\x06"), nullptr);  // shorter than an end record
	ZipArchive missing;
	EXPECT_EQ(missing.Open((mDir / "missing.zip").c_str()), -1);
	EXPECT_EQ(missing.Open(nullptr), -1);

	// An empty archive opens and holds nothing.
	auto empty = Make(BuildTestZip({}));
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->GetRoot()->mChildren, nullptr);
	EXPECT_EQ(empty->GetRoot()->mFiles, nullptr);
}

TEST_F(ZipArchiveTest, TreeOrderAndUnsafeNamesSkipped) {
	auto archive = Make(BuildTestZip({
		{"dir/", ""},
		{"dir/sub/a.txt", "a"},
		{"dir/b.txt", "b"},
		{"other/c.txt", "c"},
		{"ok..name.txt", "dots inside a name are fine"},
		// A leading '/' is skipped (it used to leave the entry out).
		{"/lead.txt", "lead"},
		{"/dir/sub/lead2.txt", "lead2"},
		// Names that could reach outside a mount, or that no canonical path can reach.
		{"//abs.txt", "x"},
		{"/../up2.txt", "x"},
		{"../up.txt", "x"},
		{"dir/../../escape.txt", "x"},
		{"..", "x"},
		{"dir\\win.txt", "x"},
		{"c:drive.txt", "x"},
		{"a//b.txt", "x"},
		{"./dot.txt", "x"},
		{"dir/./x.txt", "x"},
	}));
	ASSERT_NE(archive, nullptr);
	const ZipDirNode* root = archive->GetRoot();
	// Lists hold their members newest first.
	ASSERT_NE(root->mChildren, nullptr);
	EXPECT_EQ(root->mChildren->mName, "other/");
	ASSERT_NE(root->mChildren->mNext, nullptr);
	EXPECT_EQ(root->mChildren->mNext->mName, "dir/");
	// Two children also proves that the skipped names left no directory nodes behind, such as "a/"
	// from "a//b.txt".
	EXPECT_EQ(root->mChildren->mNext->mNext, nullptr);
	ASSERT_NE(root->mFiles, nullptr);
	EXPECT_EQ(root->mFiles->mName, "lead.txt");
	ASSERT_NE(root->mFiles->mNext, nullptr);
	EXPECT_EQ(root->mFiles->mNext->mName, "ok..name.txt");
	EXPECT_EQ(root->mFiles->mNext->mNext, nullptr);
	const ZipDirNode* dir = archive->FindDir("dir/");
	ASSERT_NE(dir, nullptr);
	ASSERT_NE(dir->mFiles, nullptr);
	EXPECT_EQ(dir->mFiles->mName, "b.txt");
	EXPECT_EQ(dir->mFiles->mNext, nullptr);
	ASSERT_NE(dir->mChildren, nullptr);
	EXPECT_EQ(dir->mChildren->mName, "sub/");
	EXPECT_EQ(dir->mChildren->mNext, nullptr);
	// These lookups would succeed if a refused name had been reduced to its last part and filed in
	// the root.
	EXPECT_EQ(archive->FindFile("abs.txt"), nullptr);
	EXPECT_EQ(archive->FindFile("escape.txt"), nullptr);
	EXPECT_EQ(archive->FindFile("up2.txt"), nullptr);
	StreamPtr lead(ZipEntryStream::Open(archive, "/lead.txt"));
	ASSERT_TRUE(lead);
	EXPECT_EQ(ReadEntry(lead.get(), 16), "lead");
	// "/dir/sub/lead2.txt" must land in the "sub/" node that "dir/sub/a.txt" made earlier.
	StreamPtr nested(ZipEntryStream::Open(archive, "dir/sub/lead2.txt"));
	ASSERT_TRUE(nested);
	EXPECT_EQ(ReadEntry(nested.get(), 16), "lead2");
}

TEST_F(ZipArchiveTest, StoredWindowedEntryNeverReturnsFollowingBytes) {
	std::string data = TestPattern(10000, 2);
	// The second entry puts a local header and then '#' bytes right behind the stored data, so a
	// read past the end would return visible foreign bytes instead of failing quietly.
	auto archive = Make(BuildTestZip({{"stored.bin", data}, {"after.bin", std::string(5000, '#')}}));
	ASSERT_NE(archive, nullptr);
	StreamPtr stream(ZipEntryStream::Open(archive, "stored.bin"));
	ASSERT_TRUE(stream);
	std::string buffer(4096, '\0'), all;
	// 10000 = 4096 + 4096 + 1808: the third read is cut at the entry's end, and the fourth reports
	// the end with 0.
	for (size_t expected : {4096u, 4096u, 1808u, 0u}) {
		size_t n = stream->Read(&buffer[0], 4096);
		EXPECT_EQ(n, expected);
		all.append(buffer, 0, n);
	}
	EXPECT_EQ(all, data);

	EXPECT_EQ(stream->Seek(0, SEEK_END), 0);
	EXPECT_EQ(stream->Tell(), 10000u);
	EXPECT_EQ(stream->Read(&buffer[0], 10), 0u);
	// The end itself is a valid position, one byte further is not. The Tell below confirms that
	// the refused seeks left the position at 10000, on which the relative seek to 9990 depends.
	EXPECT_EQ(stream->Seek(1, SEEK_END), -1);
	EXPECT_EQ(stream->Seek(10001, SEEK_SET), -1);
	EXPECT_EQ(stream->Seek(-1, SEEK_SET), -1);
	EXPECT_EQ(stream->Tell(), 10000u);
	EXPECT_EQ(stream->Seek(-10, SEEK_CUR), 0);
	EXPECT_EQ(ReadEntry(stream.get(), 3), data.substr(9990));
	EXPECT_EQ(ReadAt(stream.get(), 2040, 20), data.substr(2040, 20));
	EXPECT_EQ(ReadAt(stream.get(), 5, 20), data.substr(5, 20));
}

TEST_F(ZipArchiveTest, DeflatedEntriesWholeAndWindowed) {
	std::string small = TestPattern(6000, 3);
	std::string large = TestPattern(20000, 4);
	std::string text = SampleBigText().substr(0, 12345);
	auto archive = Make(BuildTestZip({{"small.bin", small, true}, {"large.bin", large, true}, {"text.txt", text, true}}));
	ASSERT_NE(archive, nullptr);
	StreamPtr s(ZipEntryStream::Open(archive, "small.bin"));
	ASSERT_TRUE(s);
	EXPECT_EQ(ReadEntry(s.get(), 1000), small);

	StreamPtr l(ZipEntryStream::Open(archive, "large.bin"));
	ASSERT_TRUE(l);
	EXPECT_EQ(ReadAt(l.get(), 15000, 2000), large.substr(15000, 2000));
	EXPECT_EQ(ReadAt(l.get(), 100, 3000), large.substr(100, 3000));
	// Covers 4095 to 8192 inclusive: one byte before a multiple of 2048, two full blocks of that
	// size, and one byte after. TestPattern does not repeat every 2048 bytes, so data taken from
	// the wrong block would differ.
	EXPECT_EQ(ReadAt(l.get(), 4095, 4098), large.substr(4095, 4098));
	EXPECT_EQ(ReadAt(l.get(), 2048, 1), large.substr(2048, 1));  // served from a window
	// One byte remains at 19999, so the request for 100 returns 1.
	EXPECT_EQ(ReadAt(l.get(), 19999, 100), large.substr(19999));
	EXPECT_EQ(ReadAt(l.get(), 0, 30000), large);

	StreamPtr t(ZipEntryStream::Open(archive, "TEXT.TXT"));
	ASSERT_TRUE(t);
	// A piece of 2049 shifts each read by one byte against multiples of 2048. Six pieces cover
	// 12294 bytes and the last read returns 51.
	EXPECT_EQ(ReadEntry(t.get(), 2049), text);
}

TEST_F(ZipArchiveTest, CorruptDataAndWrongSizes) {
	std::string small = TestPattern(6000, 5);
	std::string large = TestPattern(20000, 6);
	std::string tail = std::string(300, '#');
	std::string smallDeflated = TestDeflate(small);
	std::string largeDeflated = TestDeflate(large);
	TestZipEntry cutSmall{"cut_small.bin", small, true};
	// Replacing the payload also shrinks the compressed size written, while the uncompressed size
	// stays 6000. The headers therefore agree with the cut data, and the damage appears only when
	// inflation runs out of input.
	cutSmall.mPayload = smallDeflated.substr(0, smallDeflated.size() / 2);
	TestZipEntry cutLarge{"cut_large.bin", large, true};
	cutLarge.mPayload = largeDeflated.substr(0, largeDeflated.size() / 2);
	TestZipEntry garbage{"garbage.bin", large, true};
	// The entry is raw deflate without a zlib header, so the first bits are read as a block
	// header. All ones select the reserved block type 3, and inflation fails before producing a
	// byte.
	garbage.mPayload = std::string(3000, '\xFF');
	TestZipEntry storedClaimsMore{"claims_more.bin", std::string(100, 's')};
	// The stored size stays 100, so reading must stop at the smaller of the two sizes; the next
	// entry covers the opposite case with 50 against 100.
	storedClaimsMore.mUncompressedSize = 12000;
	TestZipEntry storedClaimsLess{"claims_less.bin", std::string(100, 's')};
	storedClaimsLess.mUncompressedSize = 50;
	TestZipEntry deflatedClaimsMore{"deflated_more.bin", large, true};
	deflatedClaimsMore.mUncompressedSize = 30000;
	TestZipEntry deflatedClaimsBigInput{"deflated_input.bin", small, true};
	// The claimed input reaches past the end of the file. The deflate stream marks its own end, so
	// all 6000 bytes are still expected.
	deflatedClaimsBigInput.mCompressedSize = 1000000;
	auto bytes = BuildTestZip({cutSmall, cutLarge, garbage, storedClaimsMore, storedClaimsLess, deflatedClaimsMore,
	                           deflatedClaimsBigInput, {"tail.bin", tail}});
	auto archive = Make(bytes);
	ASSERT_NE(archive, nullptr);

	// Whole loading keeps the entry's size; what inflation could not produce reads as zeros.
	StreamPtr s(ZipEntryStream::Open(archive, "cut_small.bin"));
	ASSERT_TRUE(s);
	std::string got = ReadEntry(s.get(), 512);
	ASSERT_EQ(got.size(), small.size());
	size_t good = 0;
	while (good < got.size() && got[good] == small[good]) ++good;
	EXPECT_GT(good, 0u);
	// The scan may run past the real cut if the source holds a zero there; that is harmless,
	// because the rest must be zeros either way.
	EXPECT_EQ(got.substr(good).find_first_not_of('\0'), std::string::npos);

	// Windowed reads return the bytes produced so far, then nothing; a later read back works.
	StreamPtr l(ZipEntryStream::Open(archive, "cut_large.bin"));
	ASSERT_TRUE(l);
	got = ReadEntry(l.get(), 3000);
	EXPECT_LT(got.size(), large.size());
	EXPECT_EQ(got, large.substr(0, got.size()));
	EXPECT_EQ(ReadAt(l.get(), 19000, 3000), "");  // nothing past what the window really holds
	EXPECT_EQ(ReadAt(l.get(), 10, 10), large.substr(10, 10));

	StreamPtr g(ZipEntryStream::Open(archive, "garbage.bin"));
	ASSERT_TRUE(g);
	EXPECT_EQ(ReadEntry(g.get(), 4096), "");

	// Stored entries never read beyond their stored bytes, whatever the sizes claim.
	StreamPtr more(ZipEntryStream::Open(archive, "claims_more.bin"));
	ASSERT_TRUE(more);
	EXPECT_EQ(ReadEntry(more.get(), 4096), std::string(100, 's'));
	StreamPtr less(ZipEntryStream::Open(archive, "claims_less.bin"));
	ASSERT_TRUE(less);
	EXPECT_EQ(ReadEntry(less.get(), 4096), std::string(50, 's'));

	StreamPtr dm(ZipEntryStream::Open(archive, "deflated_more.bin"));
	ASSERT_TRUE(dm);
	// The directory claims 30000 bytes but inflation yields 20000. Reading ends there, without the
	// zero filling expected of the small entry above.
	EXPECT_EQ(ReadEntry(dm.get(), 4096), large);
	StreamPtr di(ZipEntryStream::Open(archive, "deflated_input.bin"));
	ASSERT_TRUE(di);
	EXPECT_EQ(ReadEntry(di.get(), 4096), small);

	// A local header offset that points at no local header: the entry does not open.
	std::string broken = BuildTestZip({{"a.txt", "alpha"}});
	// The first local header sits at offset 0, so this breaks its signature and leaves the central
	// directory intact. That is why the archive opens and only the entry is refused.
	broken[0] = 'X';
	auto brokenArchive = Make(broken);
	ASSERT_NE(brokenArchive, nullptr);
	EXPECT_EQ(ZipEntryStream::Open(brokenArchive, "a.txt"), nullptr);
}

TEST_F(ZipArchiveTest, OpenStreamKeepsItsArchiveAlive) {
	std::string data = TestPattern(20000, 8);
	auto archive = Make(BuildTestZip({{"large.bin", data, true}, {"small.txt", "small"}}));
	ASSERT_NE(archive, nullptr);
	StreamPtr large(ZipEntryStream::Open(archive, "large.bin"));
	StreamPtr small(ZipEntryStream::Open(archive, "small.txt"));
	ASSERT_TRUE(large && small);
	std::weak_ptr<ZipArchive> watch = archive;
	// Drops the test's own reference, so from here only the two open streams can keep the archive
	// alive. The deflated entry is then read far in, which still needs the archive's data.
	archive.reset();
	EXPECT_FALSE(watch.expired());
	EXPECT_EQ(ReadAt(large.get(), 18000, 100), data.substr(18000, 100));
	EXPECT_EQ(ReadEntry(small.get(), 10), "small");
	large.reset();
	small.reset();
	// Closing both streams must release the last references; a leftover one would keep the weak
	// pointer valid.
	EXPECT_TRUE(watch.expired());
}

// VirtualFileSystemTest.cpp: canonical paths, the working directory, mounts and their
// matching, listings, status queries, and files opened inside and outside archives.
#include "FilesTestUtil.h"
#include "ZipTestWriter.h"
#include <core/tasks/USClock.h>
#include <core/files/VirtualFileSystem.h>
#include <core/files/vfs.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Fixture for the mount and path tests. Mounts and the working path live in the one object that
// Get() returns, so they would carry over from test to test. Destroying mDir prevents that: it
// calls vfs_cleanup(), restores the working directory and calls vfs_init() again. mDir is declared
// before mVfs, so the file layer has been started by the time Get() is called.
struct VirtualFileSystemTest : ::testing::Test {
	FilesTempDir mDir;
	VirtualFileSystem& mVfs = VirtualFileSystem::Get();

	// An archive holding sub/x.txt, y.txt and a 20000-byte deflated big.bin.
	std::string MakeArchive(const std::string& name = "test.zip") {
		std::string path = mDir / name;
		// Other tests rely on these contents: the sizes 8, 16 and 20000 come back in the stat
		// table, and the order of the entries decides the expected listing. The folder sub is
		// given only through the name "sub/x.txt".
		WriteTestFile(path, BuildTestZip({{"sub/x.txt", "x in sub"}, {"y.txt", "why\nsecond\nthird"},
		                                  {"big.bin", TestPattern(20000, 7), true}}));
		return path;
	}

	// Collects name and is-folder pairs in the order the layer returns them. vfs_dir_open() takes
	// no path, so callers must vfs_chdir() to the folder first.
	static std::vector<std::pair<std::string, bool>> ListWorkingDir() {
		std::vector<std::pair<std::string, bool>> entries;
		VfsDir* dir = vfs_dir_open();
		while (vfs_dir_read_entry(dir)) {
			const char* name = vfs_dir_entry_name(dir);
			// A null name becomes "(null)", because building a std::string from a null pointer is
			// undefined; the test then fails on a mismatch instead of crashing.
			entries.emplace_back(name ? name : "(null)", vfs_dir_entry_is_subdir(dir) != 0);
		}
		vfs_dir_close(dir);
		return entries;
	}
};

} // namespace

TEST(VirtualPathTest, NormalisationTable) {
	// Only whole "." and ".." segments are special; "abc." and "..b" are ordinary names. A ".."
	// with nothing left to remove is dropped, so "../x" gives "x" and "/../x" gives "/x". A final
	// "." or ".." leaves the slash of the folder it ends in, as in "/a/b/.." to "/a/", but a
	// relative path that cancels out becomes empty.
	const std::pair<const char*, const char*> cases[] = {
		{"/a/./b//c/../d", "/a/b/d"},
		{"a\\b\\\\c", "a/b/c"},
		{"/../x", "/x"},
		{"/d/abc./e", "/d/abc./e"},
		{"/a/b/..", "/a/"},
		{"/a/b/.", "/a/b/"},
		{"a/..", ""},
		{"../x", "x"},
		{"/a/b/../../..", "/"},
		{"/a/..b/c", "/a/..b/c"},
		{"\\\\server//x/", "/server/x/"},
	};
	for (const auto& c : cases) EXPECT_EQ(VirtualFileSystem::NormalizePath(c.first), c.second) << c.first;
	EXPECT_EQ(VirtualFileSystem::NormalizeDirPath("/a/b"), "/a/b/");
	EXPECT_EQ(VirtualFileSystem::NormalizeDirPath("/a/b/"), "/a/b/");
	EXPECT_EQ(VirtualFileSystem::GetDirPart("a\\b//c.txt"), "a/b/");
	EXPECT_EQ(VirtualFileSystem::GetDirPart("c.txt"), "");
	// The result is the length of the shared prefix in whole segments, ignoring case. "/mx/" and
	// "/my/" share the letter m but only the root slash counts, giving 1. For "/m" the result 3 is
	// longer than the path itself, so it can't be used unchecked as an offset into it.
	EXPECT_EQ(VirtualFileSystem::MatchPathPrefix("/m/", "/M/x"), 3u);
	EXPECT_EQ(VirtualFileSystem::MatchPathPrefix("/m/", "/m"), 3u);  // the directory without its slash
	EXPECT_EQ(VirtualFileSystem::MatchPathPrefix("/mx/", "/my/"), 1u);
	EXPECT_EQ(VirtualFileSystem::Get().GetAbsoluteFilePath(nullptr), "/");
}

TEST_F(VirtualFileSystemTest, WorkingDirectoryAndRelativePaths) {
	ASSERT_EQ(vfs_chdir(mDir.Path().c_str()), 0);
	EXPECT_EQ(mVfs.GetWorkingPath(), mDir.Path());
	EXPECT_EQ(mVfs.GetAbsoluteFilePath("x/../y"), mDir / "y");
	EXPECT_EQ(mVfs.GetAbsoluteDirPath("sub"), mDir / "sub/");
	EXPECT_EQ(mVfs.GetAbsoluteFilePath("/abs/./p"), "/abs/p");
	EXPECT_EQ(vfs_chdir((mDir / "missing").c_str()), -1);
	EXPECT_EQ(mVfs.GetWorkingPath(), mDir.Path());

	// A mounted directory can be the working directory without existing on disk; the
	// process's own directory stays where it was.
	ASSERT_EQ(mVfs.MountVirtualDirectory("/kova_virtual/a/b/", MakeArchive().c_str()), 0);
	ASSERT_EQ(vfs_chdir("/kova_virtual/a/b"), 0);
	EXPECT_EQ(mVfs.GetWorkingPath(), "/kova_virtual/a/b/");
	char cwd[1024];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	// getcwd() gives no trailing slash while the layer's folder paths end in one. The process is
	// still in mDir because the first vfs_chdir() moved it there and the one into the mount did
	// not.
	EXPECT_EQ(std::string(cwd) + "/", mDir.Path());
	EXPECT_EQ(mVfs.GetAbsoluteFilePath("x/../y"), "/kova_virtual/a/b/y");
	// From /kova_virtual/a/b/ the shared part is /kova_virtual/a/; the one segment left over, b,
	// becomes one "../", followed by c/d.
	EXPECT_EQ(mVfs.GetRelativePath("/kova_virtual/a/c/d"), "../c/d");
	EXPECT_EQ(mVfs.GetRelativePath("/kova_virtual/a/b/x"), "x");
	EXPECT_EQ(mVfs.GetRelativePath(nullptr), "");
	EXPECT_EQ(vfs_chdir("SUB"), 0);  // archive names ignore case
	EXPECT_EQ(vfs_chdir("/kova_virtual/a/b/nothing/"), -1);
}

TEST_F(VirtualFileSystemTest, ParentOfALinkIsWhereTheSystemFindsIt) {
	// target/inner is a real folder; link names it, chain names link, dead names nothing.
	ASSERT_EQ(vfs_mkdir((mDir / "target/inner").c_str()), 0);
	WriteFile(mDir / "target/two.wav", "two");
	ASSERT_EQ(symlink((mDir / "target/inner").c_str(), (mDir / "link").c_str()), 0);
	// The target "link" is relative to the folder holding chain, so chain leads through link to
	// target/inner and its parent is also target.
	ASSERT_EQ(symlink("link", (mDir / "chain").c_str()), 0);
	ASSERT_EQ(symlink((mDir / "nowhere").c_str(), (mDir / "dead").c_str()), 0);
	ASSERT_EQ(vfs_chdir(mDir.Path().c_str()), 0);

	// In "link/./../../x" the first ".." goes from target/inner to target and the second from
	// there to mDir, giving mDir/x. In "link/sub/../two.wav" the ".." removes only sub, so link
	// stays in the result under its own name.
	const std::pair<const char*, std::string> cases[] = {
		{"link/../two.wav", mDir / "target/two.wav"},
		{"chain/../two.wav", mDir / "target/two.wav"},
		{"link/./../../x", mDir / "x"},
		{"target/inner/../two.wav", mDir / "target/two.wav"},  // no link: the text's answer
		{"link/sub/../two.wav", mDir / "link/two.wav"},       // sub is no link
		{"dead/../x", mDir / "x"},                             // a dangling link stays text
		{"missing/../x", mDir / "x"},
	};
	for (const auto& c : cases) EXPECT_EQ(mVfs.GetAbsoluteFilePath(c.first), c.second) << c.first;
	EXPECT_EQ(mVfs.GetAbsoluteDirPath("link/.."), mDir / "target/");

	VfsStat info;
	ASSERT_EQ(vfs_stat("link/../two.wav", &info), 0);
	EXPECT_EQ(info.mExists, 1);
	VfsFile* file = vfs_fopen("link/../two.wav", "rb");
	ASSERT_NE(file, nullptr);
	char bytes[4] = {};
	EXPECT_EQ(vfs_fread(bytes, 1, 3, file), 3u);
	EXPECT_STREQ(bytes, "two");
	vfs_fclose(file);
	ASSERT_EQ(vfs_chdir("link/.."), 0);
	EXPECT_EQ(mVfs.GetWorkingPath(), mDir / "target/");

	// Inside a mount ".." stays on the text, even where a real link lies under the mount.
	ASSERT_EQ(vfs_chdir(mDir.Path().c_str()), 0);
	// The mount point "link" is relative, which is why the working directory was moved back from
	// target/ first. Once mounted, "link/../two.wav" gives mDir/two.wav, where the same text gave
	// target/two.wav before.
	ASSERT_EQ(mVfs.MountVirtualDirectory("link", MakeArchive().c_str()), 0);
	EXPECT_EQ(mVfs.GetAbsoluteFilePath("link/sub/../y.txt"), mDir / "link/y.txt");
	EXPECT_EQ(mVfs.GetAbsoluteFilePath("link/../two.wav"), mDir / "two.wav");
	ASSERT_EQ(vfs_stat("link/sub/../y.txt", &info), 0);
	EXPECT_EQ(info.mExists, 1);
}

TEST_F(VirtualFileSystemTest, MountMatchingAndReplacement) {
	std::string archive = MakeArchive();
	std::string m = mDir / "m/";
	ASSERT_EQ(mVfs.MountVirtualDirectory(m.c_str(), archive.c_str()), 0);
	ASSERT_EQ(mVfs.MountVirtualDirectory((m + "sub/").c_str(), archive.c_str()), 0);
	// Both mounts contain this path; the deeper one must win, whatever the outer archive holds
	// under sub/.
	auto inner = mVfs.FindMount(m + "sub/x.txt");
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(inner->mPath, m + "sub/");
	EXPECT_EQ(inner->mName, "sub");
	auto outer = mVfs.FindMount(mDir / "m");
	ASSERT_NE(outer, nullptr);
	EXPECT_EQ(outer->mPath, m);
	// "mx" begins with the letter m but is another segment, so the mount at m/ must not claim it.
	EXPECT_EQ(mVfs.FindMount(mDir / "mx/y.txt"), nullptr);

	// Mounting at the same path in other letter case replaces the mount.
	std::string upper = mDir / "M/";
	ASSERT_EQ(mVfs.MountVirtualDirectory(upper.c_str(), archive.c_str()), 0);
	// The lookup uses the lower-case path, yet the mount found carries the upper-case spelling,
	// which shows that the old entry was replaced and not kept beside the new one.
	EXPECT_EQ(mVfs.FindMount(m + "y.txt")->mPath, upper);
	// A failed remount leaves no mount there.
	EXPECT_EQ(mVfs.MountVirtualDirectory(m.c_str(), (mDir / "missing.zip").c_str()), -1);
	EXPECT_EQ(mVfs.FindMount(m + "y.txt"), nullptr);
	// Losing the outer mount doesn't touch the nested one, which is an entry of its own.
	EXPECT_NE(mVfs.FindMount(m + "sub/x.txt"), nullptr);
	// No archive: the mount is removed.
	EXPECT_EQ(mVfs.MountVirtualDirectory((m + "sub").c_str(), nullptr), 0);
	EXPECT_EQ(mVfs.FindMount(m + "sub/x.txt"), nullptr);
	EXPECT_EQ(mVfs.MountVirtualDirectory(nullptr, archive.c_str()), -1);
}

TEST_F(VirtualFileSystemTest, ListingsOfMountsAndRealDirectories) {
	std::string archive = MakeArchive();
	vfs_mkdir((mDir / "m").c_str());
	WriteFile(mDir / "m/real.txt", "real");
	vfs_mkdir((mDir / "m/realdir").c_str());
	ASSERT_EQ(mVfs.MountVirtualDirectory((mDir / "m/data/").c_str(), archive.c_str()), 0);

	// The mount below comes first, under its name; then the real entries.
	ASSERT_EQ(vfs_chdir((mDir / "m").c_str()), 0);
	auto entries = ListWorkingDir();
	ASSERT_FALSE(entries.empty());
	EXPECT_EQ(entries[0], (std::make_pair(std::string("data"), true)));
	// The system returns real entries in no fixed order, so they are sorted before comparing. The
	// first entry is left out because its position is part of what is tested.
	std::sort(entries.begin() + 1, entries.end());
	std::vector<std::pair<std::string, bool>> real = {{".", true}, {"..", true}, {"real.txt", false}, {"realdir", true}};
	std::vector<std::pair<std::string, bool>> rest(entries.begin() + 1, entries.end());
	EXPECT_EQ(rest, real);

	// Inside the mount: directories (with their '/') first, then files, newest first.
	ASSERT_EQ(vfs_chdir("data"), 0);
	entries = ListWorkingDir();
	// big.bin was added after y.txt in MakeArchive() and is listed before it. Folder names inside
	// an archive keep their slash, unlike the mount's own name "data" above.
	std::vector<std::pair<std::string, bool>> inArchive = {{"sub/", true}, {"big.bin", false}, {"y.txt", false}};
	EXPECT_EQ(entries, inArchive);
	ASSERT_EQ(vfs_chdir("sub"), 0);
	entries = ListWorkingDir();
	EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{{"x.txt", false}}));

	// A directory that cannot be opened lists nothing; null handles are harmless.
	EXPECT_EQ(vfs_dir_read_entry(nullptr), 0);
	EXPECT_EQ(vfs_dir_entry_name(nullptr), nullptr);
	vfs_dir_close(nullptr);
}

TEST_F(VirtualFileSystemTest, StatInsideAndOutsideMounts) {
	std::string archive = MakeArchive();
	std::string m = mDir / "m/";
	ASSERT_EQ(mVfs.MountVirtualDirectory(m.c_str(), archive.c_str()), 0);
	struct stat archiveInfo;
	ASSERT_EQ(stat(archive.c_str(), &archiveInfo), 0);

	struct Case {
		std::string path;
		int result;
		int exists;
		int isDir;
		uint32_t size;
	};
	// A name missing inside a mount returns 0 with mExists 0, while one missing on disk returns
	// -1, so a result of 0 alone doesn't prove that a file exists.
	const Case cases[] = {
		{m + "sub", 0, 1, 1, 0},
		{m + "SUB/", 0, 1, 1, 0},
		{m, 0, 1, 1, 0},
		{m + "y.txt", 0, 1, 0, 16},
		{m + "big.bin", 0, 1, 0, 20000},
		{m + "sub/X.TXT", 0, 1, 0, 8},
		{m + "missing.txt", 0, 0, 0, 0},
		{m + "nodir/missing.txt", 0, 0, 0, 0},
		{archive, 0, 1, 0, (uint32_t)archiveInfo.st_size},
		{mDir.Path(), 0, 1, 1, 0xFFFFFFFF},
		{mDir / "missing", -1, 0, 0, 0},
	};
	for (const Case& c : cases) {
		VfsStat info;
		// info is not initialised and its fields are checked even after a result of -1, so
		// vfs_stat() must fill them on failure too.
		EXPECT_EQ(vfs_stat(c.path.c_str(), &info), c.result) << c.path;
		EXPECT_EQ(info.mExists, c.exists) << c.path;
		EXPECT_EQ(info.mIsDir, c.isDir) << c.path;
		// 0xFFFFFFFF marks the real folder, whose size depends on the file system and is not
		// compared.
		if (c.size != 0xFFFFFFFF) {
			EXPECT_EQ(info.mSize, c.size) << c.path;
		}
		// Entries inside the mount report the times of the archive file itself; the prefix test
		// leaves out the paths on disk.
		if (c.exists && c.path.compare(0, m.size(), m) == 0) {
			EXPECT_EQ(info.mModifiedTime, (int64_t)archiveInfo.st_mtime);
			EXPECT_EQ(info.mChangedTime, (int64_t)archiveInfo.st_ctime);
		}
	}
}

TEST_F(VirtualFileSystemTest, FilesInsideMountsAreReadOnly) {
	std::string archive = MakeArchive();
	std::string m = mDir / "m/";
	ASSERT_EQ(mVfs.MountVirtualDirectory(m.c_str(), archive.c_str()), 0);

	VfsFile* file = vfs_fopen((m + "y.txt").c_str(), "rb");
	ASSERT_NE(file, nullptr);
	char line[64];
	ASSERT_NE(vfs_fgets(line, sizeof(line), file), nullptr);
	EXPECT_STREQ(line, "why\n");
	// A size of 4 leaves room for three characters and the terminator. The first line took 4
	// bytes, so the position is then 4 + 3 = 7.
	ASSERT_NE(vfs_fgets(line, 4, file), nullptr);
	EXPECT_STREQ(line, "sec");
	EXPECT_EQ(vfs_ftell(file), 7);
	EXPECT_EQ(vfs_fwrite("x", 1, 1, file), 0u);
	EXPECT_EQ(vfs_fputc('x', file), -1);
	EXPECT_EQ(vfs_fputs("x", file), -1);
	EXPECT_EQ(vfs_fprintf(file, "%d", 1), -1);
	EXPECT_EQ(vfs_fflush(file), 0);
	// The refused writes above must not leave the error flag set.
	EXPECT_EQ(vfs_ferror(file), 0);
	EXPECT_EQ(vfs_fseek(file, 0, SEEK_END), 0);
	// The end, 16, is a valid position but 17 is not. The refused seek leaves the file at the end,
	// so the next vfs_fgets() finds nothing.
	EXPECT_EQ(vfs_fseek(file, 1, SEEK_END), -1);
	EXPECT_EQ(vfs_fgets(line, sizeof(line), file), nullptr);
	EXPECT_EQ(vfs_fseek(file, 4, SEEK_SET), 0);
	char items[8];
	// From position 4, 12 of the 16 bytes remain: two items of 4, then one. The result counts
	// whole items, not bytes.
	EXPECT_EQ(vfs_fread(items, 4, 2, file), 2u);  // 8 bytes: "second\nt"
	EXPECT_EQ(vfs_fread(items, 4, 2, file), 1u);  // "hird"
	EXPECT_EQ(vfs_fread(items, 0, 2, file), 0u);
	EXPECT_EQ(vfs_fclose(file), 0);

	EXPECT_EQ(vfs_fopen((m + "y.txt").c_str(), "w"), nullptr);
	EXPECT_EQ(vfs_fopen((m + "new.txt").c_str(), "a"), nullptr);
	EXPECT_EQ(vfs_fopen((m + "missing.txt").c_str(), "rb"), nullptr);
	EXPECT_EQ(vfs_fopen((m + "sub/").c_str(), "rb"), nullptr);
	EXPECT_FALSE(Exists(m));  // nothing was written beside the mount

	EXPECT_EQ(vfs_mkdir((m + "newdir").c_str()), -1);
	EXPECT_EQ(vfs_remove((m + "y.txt").c_str()), -1);
	EXPECT_EQ(vfs_rmdir((m + "sub").c_str()), -1);
	// A rename is refused if either end lies in a mount: first the source, then the target. The
	// real file must survive the second attempt.
	EXPECT_EQ(vfs_rename((m + "y.txt").c_str(), (mDir / "z.txt").c_str()), -1);
	WriteFile(mDir / "plain.txt", "p");
	EXPECT_EQ(vfs_rename((mDir / "plain.txt").c_str(), (m + "p.txt").c_str()), -1);
	EXPECT_TRUE(Exists(mDir / "plain.txt"));

	// Null files do nothing.
	EXPECT_EQ(vfs_fread(items, 1, 1, nullptr), 0u);
	EXPECT_EQ(vfs_fwrite(items, 1, 1, nullptr), 0u);
	EXPECT_EQ(vfs_fseek(nullptr, 0, SEEK_SET), -1);
	EXPECT_EQ(vfs_ftell(nullptr), -1);
	EXPECT_EQ(vfs_fgets(line, sizeof(line), nullptr), nullptr);
	EXPECT_EQ(vfs_fputs("x", nullptr), -1);
	EXPECT_EQ(vfs_fclose(nullptr), 0);
}

TEST_F(VirtualFileSystemTest, PlainFilesAndDirectories) {
	ASSERT_EQ(vfs_chdir(mDir.Path().c_str()), 0);
	EXPECT_EQ(vfs_mkdir("one/two/three"), 0);
	EXPECT_TRUE(IsDirectory(mDir / "one/two/three"));
	EXPECT_EQ(vfs_mkdir("one/two/three/"), 0);  // already there
	// Regression: a file in the way used to count as "already exists".
	WriteFile(mDir / "one/file", "f");
	EXPECT_EQ(vfs_mkdir("one/file/below"), -1);
	EXPECT_EQ(vfs_mkdir(("/" + std::string(1100, 'x')).c_str()), -1);

	VfsFile* file = vfs_fopen("one/two/f.txt", "wb");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(vfs_fprintf(file, "%s-%d", "n", 5), 3);
	EXPECT_EQ(vfs_fputc('!', file), '!');
	EXPECT_EQ(vfs_fputs("end", file), 0);
	EXPECT_EQ(vfs_fclose(file), 0);
	// Read only after vfs_fclose(), since buffered output may not have reached the disk before
	// that.
	EXPECT_EQ(ReadFile(mDir / "one/two/f.txt"), "n-5!end");
	EXPECT_EQ(vfs_rename("one/two/f.txt", "one/g.txt"), 0);
	EXPECT_EQ(vfs_remove("one/g.txt"), 0);
	EXPECT_FALSE(Exists(mDir / "one/g.txt"));
	EXPECT_EQ(vfs_rmdir("one/two/three"), 0);
	// The folder still holds file and two.
	EXPECT_EQ(vfs_rmdir("one"), -1);  // not empty
}

TEST_F(VirtualFileSystemTest, OpenFilesAndListingsOutliveTheirMount) {
	std::string archive = MakeArchive();
	std::string m = mDir / "m/";
	ASSERT_EQ(mVfs.MountVirtualDirectory(m.c_str(), archive.c_str()), 0);
	VfsFile* big = vfs_fopen((m + "big.bin").c_str(), "rb");
	VfsFile* small = vfs_fopen((m + "y.txt").c_str(), "rb");
	ASSERT_TRUE(big && small);
	ASSERT_EQ(vfs_chdir(m.c_str()), 0);
	VfsDir* listing = vfs_dir_open();

	// Regression: unmounting used to free the archive that these still read from.
	ASSERT_EQ(mVfs.MountVirtualDirectory(m.c_str(), nullptr), 0);
	// The first call removed this mount; this one shuts down the whole layer, so the open handles
	// can't depend on either. The fixture calls vfs_cleanup() again at the end, so a repeated call
	// must work.
	vfs_cleanup();
	std::string expected = TestPattern(20000, 7);
	char buffer[4096];
	ASSERT_EQ(vfs_fseek(big, 16000, SEEK_SET), 0);
	// Only 20000 - 16000 = 4000 bytes remain, so the request for 4096 comes back short.
	ASSERT_EQ(vfs_fread(buffer, 1, sizeof(buffer), big), 4000u);
	EXPECT_EQ(std::string(buffer, 4000), expected.substr(16000));
	EXPECT_EQ(vfs_fread(buffer, 1, 3, small), 3u);
	int count = 0;
	while (vfs_dir_read_entry(listing)) ++count;
	// The three are sub/, big.bin and y.txt.
	EXPECT_EQ(count, 3);
	vfs_dir_close(listing);
	vfs_fclose(big);
	vfs_fclose(small);
}

TEST_F(VirtualFileSystemTest, StandardStreamWrappers) {
	ASSERT_NE(vfs_stdout, nullptr);
	ASSERT_NE(vfs_stderr, nullptr);
	ASSERT_NE(vfs_stdin, nullptr);
	testing::internal::CaptureStdout();
	EXPECT_EQ(vfs_fprintf(vfs_stdout, "to %s\n", "stdout"), 10);
	// The text must be flushed before the capture is read, or it could still sit in the buffer.
	vfs_fflush(vfs_stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
	vfs_cleanup();
	EXPECT_EQ(vfs_stdout, nullptr);
	// vfs_cleanup() has set the global to null, so this takes the null-file path and reports -1.
	EXPECT_EQ(vfs_fprintf(vfs_stdout, "lost"), -1);
	printf("%s", "");  // the system stream is still open
	EXPECT_EQ(fflush(stdout), 0);
	vfs_init();
}

// FileUtilTest.cpp: the file helpers (existence, copy, delete, folder walks) including their
// symbolic-link and failed-directory-change cases, the clock, console printing, string
// formatting, the host API's use of the file layer's working directory, and the loaders'
// file-exists check.
#include "FilesTestUtil.h"
#include "ZipTestWriter.h"
#include <aku/AKU.h>
#include <core/strings/STLString.h>
#include <core/tasks/USClock.h>
#include <core/log/USConsole.h>
#include <core/files/USFileUtil.h>
#include <core/files/USFolderIterator.h>
#include <core/log/KOVAMessageCatalog.h>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <sys/wait.h>
#include <algorithm>
#include <cwchar>
#include <functional>
#include <set>

namespace {

struct FileUtilTest : ::testing::Test {
	FilesTempDir mDir;

	// tree/: a.txt, sub/b.txt, sub/deeper/c.txt, empty/
	void MakeTree(const std::string& root) {
		vfs_mkdir((root + "/sub/deeper").c_str());
		vfs_mkdir((root + "/empty").c_str());
		WriteFile(root + "/a.txt", "A");
		WriteFile(root + "/sub/b.txt", "B");
		WriteFile(root + "/sub/deeper/c.txt", "C");
	}

	void ExpectTree(const std::string& root) {
		EXPECT_EQ(ReadFile(root + "/a.txt"), "A");
		EXPECT_EQ(ReadFile(root + "/sub/b.txt"), "B");
		EXPECT_EQ(ReadFile(root + "/sub/deeper/c.txt"), "C");
		EXPECT_TRUE(IsDirectory(root + "/empty"));
	}

	// Runs body in a child process, as an unprivileged user when the tests run as root (root
	// ignores folder permissions); returns the child's exit code.
	static int RunUnprivileged(const std::function<int()>& body) {
		fflush(nullptr);
		pid_t pid = fork();
		if (pid == 0) {
			if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
			_exit(body());
		}
		int status = 0;
		waitpid(pid, &status, 0);
		return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
	}
};

} // namespace

TEST_F(FileUtilTest, ExistenceAndDeletion) {
	MakeTree(mDir / "tree");
	EXPECT_TRUE(USFileUtil::CheckFileExists((mDir / "tree/a.txt").c_str()));
	EXPECT_FALSE(USFileUtil::CheckFileExists((mDir / "tree").c_str()));
	EXPECT_TRUE(USFileUtil::CheckPathExists((mDir / "tree/").c_str()));
	EXPECT_FALSE(USFileUtil::CheckPathExists((mDir / "tree/a.txt").c_str()));
	EXPECT_TRUE(USFileUtil::DeleteFile((mDir / "missing.txt").c_str()));
	EXPECT_TRUE(USFileUtil::DeleteFile((mDir / "tree").c_str()));  // a folder is not a file: nothing to do
	EXPECT_TRUE(IsDirectory(mDir / "tree"));
	EXPECT_TRUE(USFileUtil::DeleteDirectory((mDir / "missing").c_str(), true, true));

	EXPECT_FALSE(USFileUtil::DeleteDirectory((mDir / "tree").c_str(), false, false));
	ExpectTree(mDir / "tree");
	// Files only: the sub-folders keep the folder alive.
	EXPECT_FALSE(USFileUtil::DeleteDirectory((mDir / "tree").c_str(), true, false));
	EXPECT_FALSE(Exists(mDir / "tree/a.txt"));
	EXPECT_TRUE(Exists(mDir / "tree/sub/b.txt"));

	ASSERT_TRUE(USFileUtil::SetWorkingDirectory(mDir.Path().c_str()));
	EXPECT_TRUE(USFileUtil::DeleteDirectory("tree", true, true));
	EXPECT_FALSE(Exists(mDir / "tree"));
	EXPECT_EQ(USFileUtil::GetWorkingDirectory(), mDir.Path());

	EXPECT_TRUE(USFileUtil::AffirmPath("x/y/z"));
	EXPECT_TRUE(IsDirectory(mDir / "x/y/z"));
	WriteFile(mDir / "x/file", "f");
	EXPECT_FALSE(USFileUtil::AffirmPath("x/file/below"));
	EXPECT_TRUE(USFileUtil::Rename("x/file", "x/renamed"));
	EXPECT_TRUE(Exists(mDir / "x/renamed"));
	EXPECT_EQ(USFileUtil::GetDirectoryPart("a\\b/c.txt"), "a/b/");
	EXPECT_EQ(USFileUtil::GetAbsoluteDirectoryPath("x/y"), mDir / "x/y/");
	EXPECT_EQ(USFileUtil::GetRelativePath((mDir / "x/y").c_str()), "x/y");
}

TEST_F(FileUtilTest, CopyFilesAndFolders) {
	MakeTree(mDir / "tree");
	ASSERT_TRUE(USFileUtil::SetWorkingDirectory((mDir / "tree/sub").c_str()));
	EXPECT_TRUE(USFileUtil::Copy((mDir / "tree").c_str(), (mDir / "out/copy").c_str()));
	ExpectTree(mDir / "out/copy");
	EXPECT_EQ(USFileUtil::GetWorkingDirectory(), mDir / "tree/sub/");

	EXPECT_TRUE(USFileUtil::Copy("b.txt", (mDir / "single/b2.txt").c_str()));
	EXPECT_EQ(ReadFile(mDir / "single/b2.txt"), "B");
	EXPECT_FALSE(USFileUtil::Copy("missing.txt", (mDir / "x.txt").c_str()));

	// Regression: a file copied onto itself used to be emptied.
	EXPECT_FALSE(USFileUtil::Copy("b.txt", (mDir / "tree/sub/./b.txt").c_str()));
	EXPECT_EQ(ReadFile(mDir / "tree/sub/b.txt"), "B");

	// Regression: a copy whose bytes could not all be written reported success
	// (/dev/full refuses every write with "no space left").
	if (Exists("/dev/full")) {
		EXPECT_FALSE(USFileUtil::Copy("b.txt", "/dev/full"));
	}
}

TEST_F(FileUtilTest, CopyRefusesFolderIntoItself) {
	MakeTree(mDir / "tree");
	// Regression: these recursed until the paths grew too long.
	EXPECT_FALSE(USFileUtil::Copy((mDir / "tree").c_str(), (mDir / "tree/inner").c_str()));
	EXPECT_FALSE(USFileUtil::Copy((mDir / "tree").c_str(), (mDir / "TREE/../tree").c_str()));
	EXPECT_FALSE(Exists(mDir / "tree/inner"));
	// The same through a link that leads back into the source.
	ASSERT_EQ(symlink((mDir / "tree/sub").c_str(), (mDir / "alias").c_str()), 0);
	EXPECT_FALSE(USFileUtil::Copy((mDir / "tree").c_str(), (mDir / "alias/again").c_str()));
	EXPECT_FALSE(Exists(mDir / "tree/sub/again"));
	// A sibling whose name merely starts the same is fine.
	EXPECT_TRUE(USFileUtil::Copy((mDir / "tree").c_str(), (mDir / "tree2").c_str()));
	ExpectTree(mDir / "tree2");
}

TEST_F(FileUtilTest, SymbolicLinksAreNeverFollowed) {
	MakeTree(mDir / "tree");
	MakeTree(mDir / "outside");
	ASSERT_EQ(symlink((mDir / "outside").c_str(), (mDir / "tree/link_dir").c_str()), 0);
	ASSERT_EQ(symlink((mDir / "outside/a.txt").c_str(), (mDir / "tree/link_file").c_str()), 0);
	ASSERT_EQ(symlink((mDir / "tree").c_str(), (mDir / "tree/sub/loop").c_str()), 0);

	// Copies skip links: nothing from outside the tree, and no endless loop.
	EXPECT_TRUE(USFileUtil::Copy((mDir / "tree").c_str(), (mDir / "copy").c_str()));
	ExpectTree(mDir / "copy");
	EXPECT_FALSE(Exists(mDir / "copy/link_dir"));
	EXPECT_FALSE(Exists(mDir / "copy/link_file"));
	EXPECT_FALSE(Exists(mDir / "copy/sub/loop"));

	// A link handed to DeleteDirectory is refused and its target kept.
	EXPECT_FALSE(USFileUtil::DeleteDirectory((mDir / "tree/link_dir").c_str(), true, true));
	ExpectTree(mDir / "outside");

	// Regression: a recursive delete used to follow links and empty their targets.
	EXPECT_TRUE(USFileUtil::DeleteDirectory((mDir / "tree").c_str(), true, true));
	EXPECT_FALSE(Exists(mDir / "tree"));
	ExpectTree(mDir / "outside");
}

TEST_F(FileUtilTest, FailedChangeIntoFolderTouchesNothingElse) {
	// The caller's working directory holds a file that must survive; "locked" cannot be entered.
	chmod(mDir.Path().c_str(), 0777);
	vfs_mkdir((mDir / "work").c_str());
	chmod((mDir / "work").c_str(), 0777);
	WriteFile(mDir / "work/precious.txt", "keep");
	chmod((mDir / "work/precious.txt").c_str(), 0666);
	vfs_mkdir((mDir / "locked").c_str());
	WriteFile(mDir / "locked/inside.txt", "i");
	chmod((mDir / "locked").c_str(), 0);
	std::string dir = mDir.Path();

	// Regression: both used to go on in the caller's working directory after the failed change.
	int code = RunUnprivileged([&] {
		if (!USFileUtil::SetWorkingDirectory((dir + "work").c_str())) return 1;
		if (USFileUtil::DeleteDirectory((dir + "locked").c_str(), true, true)) return 2;
		if (USFileUtil::Copy((dir + "locked").c_str(), (dir + "work/copied").c_str())) return 3;
		if (USFileUtil::GetWorkingDirectory() != dir + "work/") return 4;
		return 0;
	});
	EXPECT_EQ(code, 0);
	EXPECT_EQ(ReadFile(mDir / "work/precious.txt"), "keep");
	EXPECT_FALSE(Exists(mDir / "work/copied/precious.txt"));
	chmod((mDir / "locked").c_str(), 0700);
	EXPECT_TRUE(Exists(mDir / "locked/inside.txt"));
}

TEST_F(FileUtilTest, MountedArchivesCopyOutAndWalk) {
	ASSERT_TRUE(USFileUtil::MountVirtualDirectory((mDir / "zip").c_str(), KOVA_TEST_DATA_DIR "/files/sample.zip"));
	EXPECT_TRUE(USFileUtil::CheckPathExists((mDir / "zip/dir/sub").c_str()));
	EXPECT_TRUE(USFileUtil::CheckFileExists((mDir / "zip/readme.txt").c_str()));
	EXPECT_TRUE(USFileUtil::Copy((mDir / "zip").c_str(), (mDir / "out").c_str()));
	EXPECT_EQ(ReadFile(mDir / "out/dir/sub/a.txt"), "inner file\n");
	EXPECT_EQ(ReadFile(mDir / "out/readme.txt"), "hello from the archive\nsecond line\n");
	EXPECT_EQ(ReadFile(mDir / "out/big.txt").size(), 20000u);
	// Nothing inside a mount can be deleted.
	EXPECT_FALSE(USFileUtil::DeleteFile((mDir / "zip/readme.txt").c_str()));
	EXPECT_FALSE(USFileUtil::DeleteDirectory((mDir / "zip/dir").c_str(), true, true));

	ASSERT_TRUE(USFileUtil::SetWorkingDirectory((mDir / "zip").c_str()));
	USFolderIterator walk;
	walk.Start();
	std::set<std::string> folders, files;
	while (const char* name = walk.NextFolder()) folders.insert(name);
	EXPECT_EQ(walk.Current(), nullptr);
	walk.Start();
	while (const char* name = walk.NextFile()) {
		EXPECT_STREQ(walk.Current(), name);
		files.insert(name);
	}
	EXPECT_EQ(folders, (std::set<std::string>{"dir/"}));
	EXPECT_EQ(files, (std::set<std::string>{"readme.txt", "big.txt"}));
	walk.Close();
	EXPECT_EQ(walk.NextFile(), nullptr);

	EXPECT_TRUE(USFileUtil::MountVirtualDirectory((mDir / "zip").c_str(), nullptr));
	EXPECT_FALSE(USFileUtil::CheckFileExists((mDir / "zip/readme.txt").c_str()));
}

TEST_F(FileUtilTest, RealFolderWalkListsDotEntries) {
	MakeTree(mDir / "tree");
	ASSERT_TRUE(USFileUtil::SetWorkingDirectory((mDir / "tree").c_str()));
	USFolderIterator walk;
	walk.Start();
	std::set<std::string> folders;
	while (const char* name = walk.NextFolder()) folders.insert(name);
	EXPECT_EQ(folders, (std::set<std::string>{".", "..", "empty", "sub"}));
}

TEST(ClockTest, MonotonicFromProcessStart) {
	double first = USClock::GetSeconds();
	EXPECT_GE(first, 0.0);
	EXPECT_LT(first, 3600.0);  // counted from process start, not from boot
	double previous = first;
	for (int i = 0; i < 1000; ++i) {
		double now = USClock::GetSeconds();
		EXPECT_GE(now, previous);
		previous = now;
	}
}

TEST(ConsoleTest, PrintsToStdoutOrAFile) {
	testing::internal::CaptureStdout();
	EXPECT_EQ(USConsole::PrintTo(nullptr, "n=%d\n", 7), 4);
	EXPECT_EQ(USConsole::Print("%s", "plain\n"), 6);
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "n=7\nplain\n");

	FilesTempDir dir;
	VfsFile* file = vfs_fopen((dir / "out.txt").c_str(), "wb");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(USConsole::PrintTo(file, "%s %d", "file", 1), 6);
	vfs_fclose(file);
	EXPECT_EQ(ReadFile(dir / "out.txt"), "file 1");
}

TEST(StringFormatTest, LongTextsAndFormatterFailures) {
	// Every retry must format from its own copy of the arguments.
	std::string longText(5000, 'w');
	STLString s = "start:";
	s.AppendFormat("%s|%d|%s", longText.c_str(), 12345, "tail");
	EXPECT_EQ(s, "start:" + longText + "|12345|tail");

	// Regression: a formatter failing at every size used to loop (or append its scraps).
	const wchar_t bad[] = {(wchar_t)0xD800, 0};
	STLString failing = "kept";
	failing.AppendFormat("%ls and more", bad);
	EXPECT_EQ(failing, "kept");
}

TEST(AKUFilesTest, ScriptsResolveAgainstTheLayerAndNeverComeFromMounts) {
	FilesTempDir dir;
	vfs_mkdir((dir / "scripts").c_str());
	WriteFile(dir / "scripts/main.lua", "kovaTestValue = (kovaTestValue or 0) + 1");
	WriteFile(dir / "archive.zip", BuildTestZip({{"zipped.lua", "kovaTestValue = 100"}}));
	AKUNewContext();
	AKUChangeWorkingDirectory((dir / "scripts").c_str());
	EXPECT_EQ(USFileUtil::GetWorkingDirectory(), dir / "scripts/");
	EXPECT_EQ(AKURunScriptFile("main.lua"), 0);

	// A script that only an archive holds is missing: mounts never serve scripts.
	ASSERT_TRUE(USFileUtil::MountVirtualDirectory((dir / "scripts/m").c_str(), (dir / "archive.zip").c_str()));
	EXPECT_TRUE(USFileUtil::CheckFileExists("m/zipped.lua"));
	EXPECT_EQ(AKURunScriptFile("m/zipped.lua"), -1);
	// Nor when the working directory lies inside the mount.
	AKUChangeWorkingDirectory("m");
	EXPECT_EQ(USFileUtil::GetWorkingDirectory(), dir / "scripts/m/");
	EXPECT_EQ(AKURunScriptFile("zipped.lua"), -1);
	EXPECT_EQ(AKURunScriptFile("../main.lua"), 0);

	lua_State* L = AKUGetMainLuaState();
	ASSERT_NE(L, nullptr);
	lua_getglobal(L, "kovaTestValue");
	EXPECT_EQ(lua_tointeger(L, -1), 2);
	lua_pop(L, 1);
	AKUShutdown();
}

// Regression: the loaders' check asked the system, so files in mounted archives (and paths
// relative to a working directory inside a mount) were "File not found" though the loaders
// read through the file layer.
TEST(AKUFilesTest, FileExistsOrReportAsksTheLayer) {
	FilesTempDir dir;
	WriteFile(dir / "archive.zip", BuildTestZip({{"data/tune.wav", "RIFF"}, {"notes.xml", "<a/>", true}}));
	WriteFile(dir / "plain.txt", "on disk");
	AKUNewContext();
	ASSERT_TRUE(USFileUtil::MountVirtualDirectory((dir / "m").c_str(), (dir / "archive.zip").c_str()));
	struct Case {
		const char* mWorkingDirectory;  ///< relative to the temporary folder
		const char* mPath;              ///< relative to the temporary folder when it starts with '@'
		bool mExists;
		const char* mReported;          ///< the absolute path reported, relative to the folder
	};
	const Case cases[] = {
		{"", "@m/data/tune.wav", true, nullptr},
		{"", "@m/notes.xml", true, nullptr},
		{"", "@plain.txt", true, nullptr},
		{"m", "notes.xml", true, nullptr},
		{"m/data", "../data/./tune.wav", true, nullptr},
		{"m", "../plain.txt", true, nullptr},
		{"", "@m/data", false, "m/data"},  // a folder of the archive is no file
		{"m", "missing.ogg", false, "m/missing.ogg"},
		{"m/data", "../../archive.zip/x", false, "archive.zip/x"},
	};
	for (const Case& c : cases) {
		ASSERT_TRUE(USFileUtil::SetWorkingDirectory((dir / c.mWorkingDirectory).c_str())) << c.mWorkingDirectory;
		std::string path = c.mPath[0] == '@' ? dir / (c.mPath + 1) : std::string(c.mPath);
		testing::internal::CaptureStdout();
		EXPECT_EQ(KOVAMessageCatalog::FileExistsOrReport(path.c_str(), nullptr), c.mExists) << path;
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(out, c.mReported ? "File not found: " + (dir / c.mReported) + "\n" : "") << path;
	}
	AKUShutdown();
}

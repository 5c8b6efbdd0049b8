// FilesTestUtil.h: a temporary directory for file tests that also puts the file layer's
// (and the process's) working directory back and removes every mount when it goes.
#pragma once
#include <core/files/VirtualFileSystem.h>
#include <core/files/vfs.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class TestTempDir {
public:
	TestTempDir() {
		char buffer[PATH_MAX];
		mSavedCwd = getcwd(buffer, sizeof(buffer)) ? buffer : "/";
		vfs_init();
		char path[] = "/tmp/kova_files_XXXXXX";
		mPath = mkdtemp(path);
		char real[PATH_MAX];
		mPath = realpath(mPath.c_str(), real) ? real : mPath;
		mPath += "/";
	}
	~TestTempDir() {
		vfs_cleanup();
		if (chdir(mSavedCwd.c_str()) == 0) vfs_init();
		// Put back permissions a test took away, then remove everything.
		nftw(mPath.c_str(), [](const char* p, const struct stat* s, int type, struct FTW*) {
			if (type == FTW_D || type == FTW_DNR) chmod(p, 0700);
			(void)s;
			return 0;
		}, 16, FTW_PHYS);
		nftw(mPath.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
		     FTW_DEPTH | FTW_PHYS);
	}
	/// Absolute path of a name inside the directory.
	std::string operator/(const std::string& name) const { return mPath + name; }
	const std::string& Path() const { return mPath; }

	std::string mPath;
	std::string mSavedCwd;
};

inline void WriteText(const std::string& path, const std::string& text) {
	std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

inline bool IsDirectory(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline bool Exists(const std::string& path) {
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

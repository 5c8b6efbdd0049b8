// TestTempDir.cpp: mkdtemp under $TMPDIR (or /tmp); removal gives back permissions a test
// took away first, so nothing is left behind.
#include <support/TestTempDir.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

// Makes a uniquely named folder and remembers the working directory; the destructor returns there
// before it deletes the tree. The path is resolved through realpath so that it holds no symbolic
// links, and a folder that can't be made aborts the program.
TestTempDir::TestTempDir() {
	char buffer[PATH_MAX];
	mSavedCwd = getcwd(buffer, sizeof(buffer)) ? buffer : "/";
	const char* base = getenv("TMPDIR");
	std::string pattern = std::string(base && *base ? base : "/tmp") + "/kova_test_XXXXXX";
	std::vector<char> path(pattern.begin(), pattern.end());
	path.push_back('\0');
	if (!mkdtemp(path.data())) {
		perror("kova tests: mkdtemp");
		abort();
	}
	char real[PATH_MAX];
	mPath = realpath(path.data(), real) ? real : path.data();
	mPath += "/";
}

TestTempDir::~TestTempDir() {
	RestoreWorkingDirectory();
	// Removing an entry needs write and search permission on its directory, so this first walk
	// restores them. FTW_PHYS keeps both walks from following links out of the folder.
	nftw(mPath.c_str(), [](const char* p, const struct stat*, int type, struct FTW*) {
		if (type == FTW_D || type == FTW_DNR) chmod(p, 0700);
		return 0;
	}, 16, FTW_PHYS);
	// FTW_DEPTH visits contents before their directory, which remove can delete only when empty.
	nftw(mPath.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
	     FTW_DEPTH | FTW_PHYS);
}

void TestTempDir::RestoreWorkingDirectory() const {
	if (chdir(mSavedCwd.c_str()) != 0) perror("kova tests: chdir back");
}

void WriteFile(const std::string& path, const std::string& bytes) {
	std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

bool IsDirectory(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

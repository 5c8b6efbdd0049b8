// BenchGameFolder.h: a temporary game folder holding an empty main.lua for benchmarks that
// start the engine on a game; removed again with the object.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class BenchGameFolder {
public:
	BenchGameFolder() {
		char folder[] = "/tmp/kova_bench_XXXXXX";
		if (!mkdtemp(folder)) return;
		mPath = folder;
		if (FILE* file = fopen(Main().c_str(), "w")) fclose(file);
	}
	~BenchGameFolder() {
		if (mPath.empty()) return;
		unlink(Main().c_str());
		rmdir(mPath.c_str());
	}
	BenchGameFolder(const BenchGameFolder&) = delete;
	BenchGameFolder& operator=(const BenchGameFolder&) = delete;

	/// False when no folder could be made.
	bool IsMade() const { return !mPath.empty(); }
	/// The folder, without a trailing slash.
	const std::string& Path() const { return mPath; }

private:
	std::string mPath;
	std::string Main() const { return mPath + "/main.lua"; }
};

// FuzzReplayMain.cpp: runs a fuzz target as a plain program over saved inputs, so normal
// builds (any compiler, no fuzzing engine) replay every corpus as a test. Each argument is a
// file or a folder whose files (not sub-folders) are inputs; a fault in the target aborts.
#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsFolder(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The files to replay for one argument, in name order so every run is the same.
std::vector<std::string> Inputs(const std::string& path) {
	std::vector<std::string> files;
	if (!IsFolder(path)) {
		files.push_back(path);
		return files;
	}
	if (DIR* dir = opendir(path.c_str())) {
		while (dirent* entry = readdir(dir)) {
			std::string file = path + "/" + entry->d_name;
			if (entry->d_name[0] != '.' && !IsFolder(file)) files.push_back(file);
		}
		closedir(dir);
	}
	std::sort(files.begin(), files.end());
	return files;
}

} // namespace

int main(int argc, char** argv) {
	size_t replayed = 0;
	for (int i = 1; i < argc; ++i) {
		for (const std::string& file : Inputs(argv[i])) {
			std::ifstream in(file, std::ios::binary);
			if (!in) {
				fprintf(stderr, "cannot read %s\n", file.c_str());
				return 1;
			}
			std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
			++replayed;
		}
	}
	if (replayed == 0) {
		fprintf(stderr, "no inputs to replay\n");
		return 1;
	}
	printf("replayed %zu inputs\n", replayed);
	return 0;
}

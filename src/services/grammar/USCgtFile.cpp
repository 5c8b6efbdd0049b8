// USCgtFile.cpp: USCgt::Load from a file, read whole through the virtual file layer and
// loaded as bytes (USCgt.cpp).
#include <services/grammar/USCgt.h>
#include <core/streams/USFileHandleStream.h>
#include <string>

bool USCgt::Load(const char* fileName) {
	USFileHandleStream file;
	if (!file.OpenRead(fileName)) {
		mHeader.clear();
		mLoadError = "the file cannot be opened";
		return false;
	}
	uint32_t length = file.GetLength();
	std::string bytes;
	bytes.resize(length);
	uint32_t read = length ? file.ReadBytes(&bytes[0], length) : 0;
	if (read != length) {
		mLoadError = "the file cannot be read";
		return false;
	}
	return Load(bytes.data(), bytes.size());
}

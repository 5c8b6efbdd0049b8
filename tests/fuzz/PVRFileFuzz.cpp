// PVRFileFuzz.cpp: libFuzzer target for the PVR file reader: the header, the level walk
// (every level must lie inside the bytes, the sizes must add up) and the bounded stream
// reader, which must hand back exactly the header's length or nothing.
#include <gfx/textures/KOVAPVRFile.h>
#include <core/files/heap.h>
#include <core/streams/USBlockStream.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size > 0xFFFFFFFFu) return 0;
	std::vector<KOVAPVRFile::Level> levels;
	KOVAPVRFile::GetLevels(data, size, levels);
	KOVAPVRFile::Header header;
	bool valid = KOVAPVRFile::ReadHeader(data, size, header);
	if (!valid && !levels.empty()) abort();
	uint64_t total = KOVAPVRFile::HEADER_SIZE;
	uint32_t sum = 0;
	for (const KOVAPVRFile::Level& level : levels) {
		if (level.mData < data || level.mData + level.mSize > data + size) abort();
		if (level.mData != data + total) abort();  // levels follow each other with no gap
		if (!level.mWidth || !level.mHeight) abort();
		total += level.mSize;
		if (level.mSize) sum += level.mData[0] + level.mData[level.mSize - 1];
	}

	USBlockStream stream;
	stream.SetBuffer(const_cast<uint8_t*>(data), (uint32_t)size, (uint32_t)size);
	uint32_t read = 0;
	uint8_t* block = KOVAPVRFile::ReadFromStream(stream, &read);
	if (block) {
		if (!valid || read != (uint64_t)header.mDataLength + KOVAPVRFile::HEADER_SIZE || read > size) abort();
		if (memcmp(block, data, read) != 0) abort();
		heap_free(block);
	} else if (valid && (uint64_t)header.mDataLength + KOVAPVRFile::HEADER_SIZE <= size) {
		abort();  // everything the header names is there
	}
	return (int)(sum & 0);
}

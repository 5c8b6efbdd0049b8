// ZipTestWriter.h: builds zip archives in memory for the file tests, including malformed
// ones (wrong sizes, corrupt data, odd names, long comments, bad entry counts).
#pragma once
#include <zlib.h>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TestZipEntry {
	TestZipEntry(std::string name, std::string data, bool deflate = false)
		: mName(std::move(name)), mData(std::move(data)), mDeflate(deflate) {}

	std::string mName;
	std::string mData;                        ///< uncompressed bytes (empty for directories)
	bool mDeflate = false;
	std::optional<std::string> mPayload;      ///< replaces the bytes written into the archive
	std::optional<uint32_t> mUncompressedSize;  ///< replaces the size the directory claims
	std::optional<uint32_t> mCompressedSize;
};

struct TestZipOptions {
	std::string mComment;
	int mDiskEntriesDelta = 0;  ///< makes "entries on this disk" differ from the total
	bool mTruncateDirectory = false;  ///< cuts the central directory short
};

inline std::string TestDeflate(const std::string& data) {
	z_stream zs{};
	deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
	std::string out(compressBound((uLong)data.size()) + 16, '\0');
	zs.next_in = (Bytef*)data.data();
	zs.avail_in = (uInt)data.size();
	zs.next_out = (Bytef*)&out[0];
	zs.avail_out = (uInt)out.size();
	deflate(&zs, Z_FINISH);
	out.resize(zs.total_out);
	deflateEnd(&zs);
	return out;
}

inline std::string BuildTestZip(const std::vector<TestZipEntry>& entries, const TestZipOptions& options = {}) {
	auto put16 = [](std::string& s, uint32_t v) {
		s.push_back((char)(v & 0xFF));
		s.push_back((char)((v >> 8) & 0xFF));
	};
	auto put32 = [&](std::string& s, uint32_t v) {
		put16(s, v & 0xFFFF);
		put16(s, v >> 16);
	};
	std::string archive, directory;
	for (const TestZipEntry& e : entries) {
		std::string payload = e.mPayload ? *e.mPayload : (e.mDeflate ? TestDeflate(e.mData) : e.mData);
		uint32_t crc = (uint32_t)crc32(0, (const Bytef*)e.mData.data(), (uInt)e.mData.size());
		uint32_t usize = e.mUncompressedSize ? *e.mUncompressedSize : (uint32_t)e.mData.size();
		uint32_t csize = e.mCompressedSize ? *e.mCompressedSize : (uint32_t)payload.size();
		uint16_t method = e.mDeflate ? 8 : 0;
		uint32_t offset = (uint32_t)archive.size();

		put32(archive, 0x04034b50);
		put16(archive, 20); put16(archive, 0); put16(archive, method);
		put16(archive, 0); put16(archive, 0);
		put32(archive, crc); put32(archive, csize); put32(archive, usize);
		put16(archive, (uint32_t)e.mName.size()); put16(archive, 3);
		archive += e.mName;
		archive += "xyz";  // an extra field the reader must skip
		archive += payload;

		put32(directory, 0x02014b50);
		put16(directory, 20); put16(directory, 20); put16(directory, 0); put16(directory, method);
		put16(directory, 0); put16(directory, 0);
		put32(directory, crc); put32(directory, csize); put32(directory, usize);
		put16(directory, (uint32_t)e.mName.size()); put16(directory, 0); put16(directory, 2);
		put16(directory, 0); put16(directory, 0); put32(directory, 0);
		put32(directory, offset);
		directory += e.mName;
		directory += "c!";  // an entry comment
	}
	uint32_t directoryOffset = (uint32_t)archive.size();
	if (options.mTruncateDirectory) directory.resize(directory.size() / 2);
	archive += directory;
	put32(archive, 0x06054b50);
	put16(archive, 0); put16(archive, 0);
	put16(archive, (uint32_t)((int)entries.size() + options.mDiskEntriesDelta));
	put16(archive, (uint32_t)entries.size());
	put32(archive, (uint32_t)directory.size());
	put32(archive, directoryOffset);
	put16(archive, (uint32_t)options.mComment.size());
	archive += options.mComment;
	return archive;
}

inline void WriteTestFile(const std::string& path, const std::string& bytes) {
	std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

/// Deterministic bytes: i-th byte of a pattern that is neither constant nor periodic in 2048.
inline std::string TestPattern(size_t size, uint32_t seed = 1) {
	std::string s(size, '\0');
	uint32_t x = seed;
	for (size_t i = 0; i < size; ++i) {
		x = x * 1103515245u + 12345u;
		s[i] = (char)((x >> 16) & 0xFF);
	}
	return s;
}

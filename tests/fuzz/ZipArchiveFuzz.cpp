// ZipArchiveFuzz.cpp: libFuzzer target: opens an archive from arbitrary bytes, then opens,
// reads and seeks every entry it lists.
#include <core/files/ZipArchive.h>
#include <core/files/ZipEntryStream.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// One in-memory file for the whole run; each input replaces its contents.
int MemoryFile() {
	static int fd = memfd_create("kova_zip_fuzz", 0);
	return fd;
}

// Reads forward in uneven pieces, then seeks and reads around the middle, the start and the end.
// Results are ignored, since entries may be damaged; only an empty read ends the first loop.
void ReadEntry(const std::shared_ptr<const ZipArchive>& archive, const std::string& path, uint32_t seed) {
	ZipEntryStream* stream = ZipEntryStream::Open(archive, path.c_str());
	if (!stream) return;
	uint8_t buffer[5000];
	size_t pieces[] = {1, 7, 2048, 4999};
	uint32_t total = 0;
	// The seed picks the first piece size: 256 starts at 1, 255 at 4999. The 64 reads ask for at
	// most 16 * 7055 = 112880 bytes, however large the entry claims to be.
	for (int i = 0; i < 64; ++i) {
		size_t n = stream->Read(buffer, pieces[(seed + i) % 4]);
		if (n == 0) break;
		total += (uint32_t)n;
	}
	uint32_t size = stream->GetSize();
	stream->Seek((long)(size / 2), SEEK_SET);
	stream->Read(buffer, sizeof(buffer));
	stream->Seek(1, SEEK_SET);
	stream->Read(buffer, 3000);
	stream->Seek(0, SEEK_END);
	stream->Read(buffer, 10);
	stream->Seek(-(long)(seed % 9000), SEEK_CUR);
	stream->Read(buffer, sizeof(buffer));
	stream->Seek((long)size + 1, SEEK_SET);
	(void)total;
	ZipEntryStream::Close(stream);
}

// The budget is shared by reference through the whole recursion, so files and directories together
// are bounded, not each level. Names are joined with no separator added.
void Walk(const std::shared_ptr<const ZipArchive>& archive, const ZipDirNode* dir, const std::string& prefix,
          int depth, int& budget) {
	if (depth > 64) return;
	for (const ZipFileEntry* file = dir->mFiles; file && budget > 0; file = file->mNext, --budget) {
		ReadEntry(archive, prefix + file->mName, (uint32_t)budget);
	}
	for (const ZipDirNode* child = dir->mChildren; child && budget > 0; child = child->mNext, --budget) {
		// Looking up the path built on the way down must lead back to this very node.
		if (archive->FindDir((prefix + child->mName).c_str()) != child) abort();
		Walk(archive, child, prefix + child->mName, depth + 1, budget);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	int fd = MemoryFile();
	// Truncating first matters: a 100-byte input after a 300-byte one would otherwise keep 200 old
	// bytes.
	if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) return 0;
	std::string path = "/proc/self/fd/" + std::to_string(fd);
	auto archive = std::make_shared<ZipArchive>();
	if (archive->Open(path.c_str()) != 0) return 0;
	int budget = 256;
	Walk(archive, archive->GetRoot(), "", 0, budget);
	return 0;
}

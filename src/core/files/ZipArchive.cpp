// ZipArchive.cpp: finding the end record and reading the central directory into a tree.
#include <core/files/ZipArchive.h>
#include <core/files/ZipBytes_private.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr long kSearchWindow = 256;

} // namespace

ZipDirNode* ZipDirNode::FindChild(const char* name, size_t length) const {
	for (ZipDirNode* child = mChildren; child; child = child->mNext) {
		if (child->mName.size() == length && strncasecmp(child->mName.data(), name, length) == 0) return child;
	}
	return nullptr;
}

ZipFileEntry* ZipDirNode::FindFile(const char* name, size_t length) const {
	for (ZipFileEntry* file = mFiles; file; file = file->mNext) {
		if (file->mName.size() == length && strncasecmp(file->mName.data(), name, length) == 0) return file;
	}
	return nullptr;
}

ZipArchive::ZipArchive() : mRoot(nullptr) {}

ZipArchive::~ZipArchive() {}

bool ZipArchive::FindEndRecord(FILE* file, EndRecord& record) {
	if (fseeko(file, 0, SEEK_END) != 0) return false;
	off_t size = ftello(file);
	if (size < (off_t)kEndRecordSize) return false;

	// Windows of 256 bytes walk back from the end, overlapping by 4 so that a signature
	// straddling two windows is still seen. There is no limit on how far back we look, so
	// archives with long comments open.
	uint8_t window[kSearchWindow];
	off_t end = size;
	for (;;) {
		off_t start = end - kSearchWindow;
		if (start < 0) start = 0;
		size_t length = (size_t)(end - start);
		if (fseeko(file, start, SEEK_SET) != 0 || fread(window, 1, length, file) != length) return false;
		for (size_t i = length - 4 + 1; i-- > 0;) {
			if (ZipRead32(window + i) != END_RECORD_SIGNATURE) continue;
			uint8_t raw[kEndRecordSize];
			if (fseeko(file, start + (off_t)i, SEEK_SET) != 0 || fread(raw, 1, sizeof(raw), file) != sizeof(raw)) return false;
			record.mDisk = ZipRead16(raw + 4);
			record.mDirectoryDisk = ZipRead16(raw + 6);
			record.mDiskEntries = ZipRead16(raw + 8);
			record.mTotalEntries = ZipRead16(raw + 10);
			record.mDirectorySize = ZipRead32(raw + 12);
			record.mDirectoryOffset = ZipRead32(raw + 16);
			record.mCommentLength = ZipRead16(raw + 20);
			return true;
		}
		if (start == 0) return false;
		end = start + 4;
	}
}

int ZipArchive::Open(const char* path) {
	if (!path) return -1;
	static std::atomic<uint64_t> sSerials{0};
	mSerial = ++sSerials;
	FILE* file = fopen(path, "rb");
	if (!file) return -1;

	int result = -1;
	EndRecord end;
	if (FindEndRecord(file, end) && end.mDisk == 0 && end.mDirectoryDisk == 0 &&
	    end.mDiskEntries == end.mTotalEntries && fseeko(file, (off_t)end.mDirectoryOffset, SEEK_SET) == 0) {
		mPath = path;
		mDirStore.clear();
		mFileStore.clear();
		mDirStore.emplace_back();
		mRoot = &mDirStore.back();

		std::vector<char> name(256);
		result = 0;
		for (uint32_t i = 0; i < end.mTotalEntries; ++i) {
			uint8_t raw[kCentralHeaderSize];
			if (fread(raw, 1, sizeof(raw), file) != sizeof(raw) || ZipRead32(raw) != CENTRAL_HEADER_SIGNATURE) {
				result = -1;
				break;
			}
			ZipFileEntry header;
			header.mCompression = ZipRead16(raw + 10);
			header.mCrc32 = ZipRead32(raw + 16);
			header.mCompressedSize = ZipRead32(raw + 20);
			header.mUncompressedSize = ZipRead32(raw + 24);
			uint16_t nameLength = ZipRead16(raw + 28);
			uint16_t extraLength = ZipRead16(raw + 30);
			uint16_t commentLength = ZipRead16(raw + 32);
			header.mHeaderOffset = ZipRead32(raw + 42);

			// The buffer grows in steps of 256 and always holds the name and its terminator.
			if (name.size() < (size_t)nameLength + 1) name.resize(((size_t)nameLength / 256 + 1) * 256);
			if (fread(name.data(), 1, nameLength, file) != nameLength) {
				result = -1;
				break;
			}
			name[nameLength] = 0;
			if (fseeko(file, (off_t)extraLength + commentLength, SEEK_CUR) != 0) {
				result = -1;
				break;
			}
			AddEntry(name.data(), header);
		}
		if (result != 0) {
			mRoot = nullptr;
			mDirStore.clear();
			mFileStore.clear();
			mPath.clear();
		}
	}
	fclose(file);
	return result;
}

bool ZipArchive::IsSafeEntryName(const char* name) {
	// A name that could point outside its mount, or that no canonical path can reach, is
	// skipped: absolute names (what is left of one after its leading '/'), drive forms,
	// backslashes, and empty, "." or ".." components. (Such names would otherwise surface in
	// listings and be handed back to the file layer.)
	if (name[0] == '/' || (name[0] && name[1] == ':')) return false;
	if (strchr(name, '\\')) return false;
	const char* component = name;
	for (;;) {
		const char* slash = strchr(component, '/');
		size_t length = slash ? (size_t)(slash - component) : strlen(component);
		if (slash && length == 0) return false;
		if (length == 1 && component[0] == '.') return false;
		if (length == 2 && component[0] == '.' && component[1] == '.') return false;
		if (!slash) return true;
		component = slash + 1;
	}
}

void ZipArchive::AddEntry(const char* name, const ZipFileEntry& header) {
	// Some archivers store names from the root: "/a.txt" is the archive's own "a.txt".
	if (name[0] == '/') ++name;
	if (!IsSafeEntryName(name)) return;
	ZipDirNode* dir = mRoot;
	const char* component = name;
	for (const char* slash; (slash = strchr(component, '/'));) {
		size_t length = (size_t)(slash - component) + 1;
		ZipDirNode* child = dir->FindChild(component, length);
		if (!child) {
			mDirStore.emplace_back();
			child = &mDirStore.back();
			child->mName.assign(component, length);
			child->mNext = dir->mChildren;
			dir->mChildren = child;
		}
		dir = child;
		component = slash + 1;
	}
	if (!*component) return;  // a directory entry
	mFileStore.push_back(header);
	ZipFileEntry* file = &mFileStore.back();
	file->mName = component;
	file->mNext = dir->mFiles;
	dir->mFiles = file;
}

const ZipDirNode* ZipArchive::FindDir(const char* path) const {
	if (!mRoot || !path) return nullptr;
	if (*path == '/') ++path;
	const ZipDirNode* dir = mRoot;
	for (const char* slash; (slash = strchr(path, '/'));) {
		dir = dir->FindChild(path, (size_t)(slash - path) + 1);
		if (!dir) return nullptr;
		path = slash + 1;
	}
	return dir;
}

const ZipFileEntry* ZipArchive::FindFile(const char* path) const {
	if (!path || !*path) return nullptr;
	size_t length = strlen(path);
	if (path[length - 1] == '/') return nullptr;
	const ZipDirNode* dir = FindDir(path);
	if (!dir) return nullptr;
	const char* last = strrchr(path, '/');
	last = last ? last + 1 : path;
	return dir->FindFile(last, strlen(last));
}

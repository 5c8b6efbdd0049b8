// vfs.cpp: the vfs_ functions: files and listings over plain files and mounted archives.
#include <core/files/vfs.h>
#include <core/files/VirtualFileSystem.h>
#include <core/files/ZipEntryStream.h>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

// Serves C-style file calls from either the system's stdio or the entries of mounted zip archives.
// Each path is made absolute first, and looking up a mount for it decides which side answers. An
// open file keeps that choice: mIsArchiveEntry tells the later calls whether mEntry or mFile is
// the pointer to use, and writes to an entry are refused. Listings choose once too, in
// vfs_dir_open; each vfs_dir_read_entry then leaves a name and kind in the VfsDir for the two
// entry getters.
struct VfsFile {
	bool mIsArchiveEntry = false;
	FILE* mFile = nullptr;               ///< plain files
	ZipEntryStream* mEntry = nullptr;    ///< archive entries (owned)
	bool mOwnsFile = true;               ///< false for the wrapped standard streams
};

// A non-null mArchiveDir selects the archive listing; otherwise the mount names come first, then
// mSystemDir. The mNext fields point at what the next read returns, not at the current entry.
struct VfsDir {
	STLString mCurrentName;
	// Listing inside a mount: the archive is shared so an unmount cannot free the nodes.
	std::shared_ptr<ZipArchive> mArchive;
	const ZipDirNode* mArchiveDir = nullptr;
	const ZipDirNode* mNextSubdir = nullptr;
	const ZipFileEntry* mNextFile = nullptr;
	// Listing of a real directory: the names of the mounts below it, taken when it opened.
	std::vector<STLString> mVirtualEntries;
	size_t mNextVirtual = 0;
	// Joined directly with an entry's name for lstat, so it has to end in '/'.
	STLString mListedDir;
	bool mCurrentIsDir = false;
	DIR* mSystemDir = nullptr;
};

VfsFile* vfs_stderr = nullptr;
VfsFile* vfs_stdin = nullptr;
VfsFile* vfs_stdout = nullptr;

namespace {

VfsFile* WrapStandard(FILE* file) {
	VfsFile* wrapper = new VfsFile();
	wrapper->mFile = file;
	wrapper->mOwnsFile = false;
	return wrapper;
}

// Takes the pointer by reference to null the global itself, so a second cleanup does nothing and a
// later vfs_init wraps the stream again.
void FreeStandard(VfsFile*& wrapper) {
	if (!wrapper) return;
	if (wrapper->mFile) fflush(wrapper->mFile);
	delete wrapper;
	wrapper = nullptr;
}

} // namespace

void vfs_init() {
	VirtualFileSystem::Get().Init();
	// An existing wrapper is kept, so calling this twice neither leaks one nor invalidates
	// pointers already handed out.
	if (!vfs_stderr) vfs_stderr = WrapStandard(stderr);
	if (!vfs_stdin) vfs_stdin = WrapStandard(stdin);
	if (!vfs_stdout) vfs_stdout = WrapStandard(stdout);
}

void vfs_cleanup() {
	VirtualFileSystem::Get().Cleanup();
	FreeStandard(vfs_stderr);
	FreeStandard(vfs_stdin);
	FreeStandard(vfs_stdout);
}

int vfs_chdir(const char* path) { return VirtualFileSystem::Get().ChangeWorkingDir(path); }
int vfs_mkdir(const char* path) { return VirtualFileSystem::Get().MakeDir(path); }
int vfs_rmdir(const char* path) { return VirtualFileSystem::Get().RemoveDir(path); }
int vfs_remove(const char* path) { return VirtualFileSystem::Get().Remove(path); }
int vfs_rename(const char* oldPath, const char* newPath) { return VirtualFileSystem::Get().Rename(oldPath, newPath); }

// The record is zeroed first and mExists is set only once everything has been found. A name
// missing inside a mount gives 0 with mExists 0, while outside a mount a failed stat gives -1.
int vfs_stat(const char* path, VfsStat* record) {
	if (!record) return -1;
	memset(record, 0, sizeof(*record));
	if (!path) return -1;
	VirtualFileSystem& vfs = VirtualFileSystem::Get();
	STLString absolute = vfs.GetAbsoluteFilePath(path);
	std::shared_ptr<VfsMount> mount = vfs.FindMount(absolute);

	struct stat info;
	if (mount) {
		STLString local;
		if (absolute.empty() || !mount->GetLocalPath(absolute, local)) return 0;
		// A trailing '/' asks for the same directory as the name without it.
		while (!local.empty() && local.back() == '/') local.pop_back();
		bool isDir = false;
		uint32_t size = 0;
		// Nothing left of the path means the mount's root, which has no name to look up in a
		// parent.
		if (local.empty()) {
			isDir = true;
		} else {
			const ZipDirNode* dir = mount->mArchive->FindDir(local.c_str());
			if (!dir) return 0;
			// The last component is looked up in the node FindDir returned: "maps/town" is split
			// into "town", tried as a file first and then as the directory "town/", because
			// archive directory names keep their slash.
			size_t slash = local.rfind('/');
			STLString last = slash == STLString::npos ? local : local.Slice(slash + 1, local.size());
			if (const ZipFileEntry* file = dir->FindFile(last.data(), last.size())) {
				size = file->mUncompressedSize;
			} else {
				last.push_back('/');
				if (!dir->FindChild(last.data(), last.size())) return 0;
				isDir = true;
			}
		}
		// Entries take their times from the archive file on disk, so the call fails if that file
		// can no longer be examined.
		if (stat(mount->mArchive->GetPath().c_str(), &info) != 0) return -1;
		record->mExists = 1;
		record->mIsDir = isDir ? 1 : 0;
		record->mSize = size;
	} else {
		while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
		if (stat(absolute.c_str(), &info) != 0) return -1;
		record->mExists = 1;
		record->mIsDir = S_ISDIR(info.st_mode) ? 1 : 0;
		// Keeps the low 32 bits only: a file of 4294967306 bytes is reported as 10.
		record->mSize = (uint32_t)info.st_size;
	}
	record->mChangedTime = (int64_t)info.st_ctime;
	record->mModifiedTime = (int64_t)info.st_mtime;
	record->mAccessedTime = (int64_t)info.st_atime;
	return 0;
}

// Inside a mount only the mode's first letter is tested, so "r+" opens an entry as well, but the
// write functions then refuse it.
VfsFile* vfs_fopen(const char* path, const char* mode) {
	if (!path || !mode) return nullptr;
	VirtualFileSystem& vfs = VirtualFileSystem::Get();
	STLString absolute = vfs.GetAbsoluteFilePath(path);
	std::shared_ptr<VfsMount> mount = vfs.FindMount(absolute);
	if (!mount) {
		FILE* file = fopen(absolute.c_str(), mode);
		if (!file) return nullptr;
		VfsFile* result = new VfsFile();
		result->mFile = file;
		return result;
	}
	// Nothing is ever written into or beside a mount.
	if (mode[0] != 'r') return nullptr;
	STLString local;
	if (!mount->GetLocalPath(absolute, local)) return nullptr;
	ZipEntryStream* entry = ZipEntryStream::Open(mount->mArchive, local.c_str());
	if (!entry) return nullptr;
	VfsFile* result = new VfsFile();
	result->mIsArchiveEntry = true;
	result->mEntry = entry;
	return result;
}

int vfs_fclose(VfsFile* file) {
	if (!file) return 0;
	int result = 0;
	// For a wrapped standard stream only the wrapper is freed. The result of fclose is passed on
	// because it can report a failed final write.
	if (file->mIsArchiveEntry) ZipEntryStream::Close(file->mEntry);
	else if (file->mFile && file->mOwnsFile) result = fclose(file->mFile);
	delete file;
	return result;
}

size_t vfs_fread(void* buffer, size_t size, size_t count, VfsFile* file) {
	if (!file || !buffer || size == 0 || count == 0) return 0;
	if (!file->mIsArchiveEntry) return fread(buffer, size, count, file->mFile);
	// Keeps size * count from wrapping: with a 64-bit size_t, 16 times 2^60 would become 0.
	if (count > (size_t)-1 / size) return 0;
	// Counts whole items as fread does: 10 bytes read with size 4 give 2, though the stream has
	// moved past all 10.
	return file->mEntry->Read(buffer, size * count) / size;
}

size_t vfs_fwrite(const void* buffer, size_t size, size_t count, VfsFile* file) {
	if (!file || !buffer || file->mIsArchiveEntry || size == 0 || count == 0) return 0;
	return fwrite(buffer, size, count, file->mFile);
}

int vfs_fseek(VfsFile* file, long offset, int origin) {
	if (!file) return -1;
	if (file->mIsArchiveEntry) return file->mEntry->Seek(offset, origin);
	return fseek(file->mFile, offset, origin) == 0 ? 0 : -1;
}

long vfs_ftell(VfsFile* file) {
	if (!file) return -1;
	if (file->mIsArchiveEntry) return (long)file->mEntry->Tell();
	return ftell(file->mFile);
}

char* vfs_fgets(char* buffer, int size, VfsFile* file) {
	if (!file || !buffer || size <= 0) return nullptr;
	if (!file->mIsArchiveEntry) return fgets(buffer, size, file->mFile);
	int n = 0;
	// One place is kept for the closing zero. With size 4, "abcdef\n" comes back as "abc", "def"
	// and "\n" over three calls.
	while (n < size - 1) {
		char c;
		if (file->mEntry->Read(&c, 1) != 1) break;
		buffer[n++] = c;
		if (c == '\n') break;
	}
	// Null means nothing was read; a last line without a newline is still returned.
	if (n == 0) return nullptr;
	buffer[n] = 0;
	return buffer;
}

int vfs_fputc(int c, VfsFile* file) {
	if (!file || file->mIsArchiveEntry) return -1;
	return fputc(c, file->mFile) == EOF ? -1 : c;
}

int vfs_fputs(const char* text, VfsFile* file) {
	if (!file || !text || file->mIsArchiveEntry) return -1;
	return fputs(text, file->mFile) == EOF ? -1 : 0;
}

int vfs_fprintf(VfsFile* file, const char* format, ...) {
	va_list args;
	va_start(args, format);
	int n = vfs_vfprintf(file, format, args);
	va_end(args);
	return n;
}

// The call uses up args, so the caller must not read from it again before va_end.
int vfs_vfprintf(VfsFile* file, const char* format, va_list args) {
	if (!file || !format || file->mIsArchiveEntry) return -1;
	int n = vfprintf(file->mFile, format, args);
	return n < 0 ? -1 : n;
}

int vfs_fflush(VfsFile* file) {
	if (!file || file->mIsArchiveEntry) return 0;
	return fflush(file->mFile);
}

int vfs_ferror(VfsFile* file) {
	if (!file || file->mIsArchiveEntry) return 0;
	return ferror(file->mFile);
}

// Returns a listing even when there is nothing to list, so the caller has to close it in every
// case.
VfsDir* vfs_dir_open() {
	VirtualFileSystem& vfs = VirtualFileSystem::Get();
	VfsDir* dir = new VfsDir();
	dir->mListedDir = vfs.GetWorkingPath();
	std::shared_ptr<VfsMount> mount = vfs.FindMount(dir->mListedDir);
	if (mount) {
		STLString local;
		if (mount->GetLocalPath(dir->mListedDir, local)) {
			dir->mArchive = mount->mArchive;
			dir->mArchiveDir = dir->mArchive->FindDir(local.c_str());
			if (dir->mArchiveDir) {
				dir->mNextSubdir = dir->mArchiveDir->mChildren;
				dir->mNextFile = dir->mArchiveDir->mFiles;
			}
		}
		// If the directory was not found in the archive, every source is still empty and the first
		// read reports the end.
		return dir;
	}
	for (auto below = vfs.NextMountBelow(dir->mListedDir, nullptr); below;
	     below = vfs.NextMountBelow(dir->mListedDir, below.get())) {
		dir->mVirtualEntries.push_back(below->mName);
	}
	// A directory that cannot be opened lists no entries of its own.
	dir->mSystemDir = opendir(dir->mListedDir.c_str());
	return dir;
}

int vfs_dir_read_entry(VfsDir* dir) {
	if (!dir) return 0;
	// Cleared before anything else, so that after the end the getters give null and 0 instead of
	// the last entry.
	dir->mCurrentName.clear();
	dir->mCurrentIsDir = false;
	if (dir->mArchiveDir) {
		if (dir->mNextSubdir) {
			dir->mCurrentName = dir->mNextSubdir->mName;
			dir->mCurrentIsDir = true;
			dir->mNextSubdir = dir->mNextSubdir->mNext;
			return 1;
		}
		if (dir->mNextFile) {
			dir->mCurrentName = dir->mNextFile->mName;
			dir->mNextFile = dir->mNextFile->mNext;
			return 1;
		}
		return 0;
	}
	if (dir->mNextVirtual < dir->mVirtualEntries.size()) {
		dir->mCurrentName = dir->mVirtualEntries[dir->mNextVirtual++];
		dir->mCurrentIsDir = true;
		return 1;
	}
	if (!dir->mSystemDir) return 0;
	// Names pass through unfiltered, including "." and ".." and a real entry named like a mount
	// already listed.
	struct dirent* entry = readdir(dir->mSystemDir);
	if (!entry) return 0;
	dir->mCurrentName = entry->d_name;
	if (entry->d_type == DT_UNKNOWN) {
		// Some file systems do not fill the type: ask without following links.
		STLString full = dir->mListedDir + entry->d_name;
		struct stat info;
		dir->mCurrentIsDir = lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
	} else {
		// A symbolic link to a directory does not count as a subdirectory here, matching the lstat
		// branch, whereas vfs_stat follows the link.
		dir->mCurrentIsDir = entry->d_type == DT_DIR;
	}
	return 1;
}

// The pointer refers to the listing's own string, so it is good only until the next read or
// vfs_dir_close.
const char* vfs_dir_entry_name(VfsDir* dir) {
	if (!dir || dir->mCurrentName.empty()) return nullptr;
	return dir->mCurrentName.c_str();
}

int vfs_dir_entry_is_subdir(VfsDir* dir) { return dir && dir->mCurrentIsDir ? 1 : 0; }

void vfs_dir_close(VfsDir* dir) {
	if (!dir) return;
	if (dir->mSystemDir) closedir(dir->mSystemDir);
	delete dir;
}

// USFileUtil.cpp: the file helpers. The recursive ones walk by changing the layer's working
// directory; they check every change and never step through a symbolic link.
#include <core/files/USFileUtil.h>
#include <core/streams/USFileHandleStream.h>
#include <core/files/USFolderIterator.h>
#include <core/files/VirtualFileSystem.h>
#include <core/files/vfs.h>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The real location of an absolute path: the longest existing leading part resolved through
// the system (links and all), then the rest as written. Empty when nothing resolves.
STLString RealPathOf(const STLString& absolute) {
	STLString head = absolute;
	while (head.size() > 1 && head.back() == '/') head.pop_back();
	STLString tail;
	char resolved[PATH_MAX];
	for (;;) {
		if (realpath(head.c_str(), resolved)) {
			STLString real = resolved;
			if (!tail.empty()) {
				if (real.back() != '/') real.push_back('/');
				real += tail;
			}
			return real;
		}
		size_t slash = head.rfind('/');
		if (slash == STLString::npos || head.size() <= 1) return STLString();
		STLString component = head.Slice(slash + 1, head.size());
		tail = tail.empty() ? component : component + "/" + tail;
		head.resize(slash ? slash : 1);
	}
}

bool IsSameOrInside(const STLString& path, const STLString& folder) {
	if (path.empty() || folder.empty()) return false;
	if (path == folder) return true;
	STLString prefix = folder;
	if (prefix.back() != '/') prefix.push_back('/');
	return path.compare(0, prefix.size(), prefix) == 0;
}

// A walk restores the working directory however it ends.
struct WorkingDirectoryRestorer {
	STLString mSaved = USFileUtil::GetWorkingDirectory();
	~WorkingDirectoryRestorer() { vfs_chdir(mSaved.c_str()); }
};

bool CopyFolder(const char* source, const char* destination) {
	VirtualFileSystem& vfs = VirtualFileSystem::Get();
	STLString target = vfs.GetAbsoluteDirPath(destination);
	STLString from = vfs.GetAbsoluteDirPath(source);
	// A folder copied into itself would recurse until paths grow too long.
	if (IsSameOrInside(target, from)) return false;
	STLString realFrom = RealPathOf(from);
	if (IsSameOrInside(RealPathOf(target), realFrom)) return false;

	vfs_mkdir(target.c_str());
	WorkingDirectoryRestorer restore;
	// Without this check a failed change would copy the caller's own working directory.
	if (vfs_chdir(source) != 0) return false;

	bool ok = true;
	VfsDir* dir = vfs_dir_open();
	while (ok && vfs_dir_read_entry(dir)) {
		const char* name = vfs_dir_entry_name(dir);
		if (!name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
		if (vfs.IsSymbolicLink(name)) continue;  // never followed out of the tree
		STLString to = target + name;
		ok = USFileUtil::Copy(name, to.c_str());
	}
	vfs_dir_close(dir);
	return ok;
}

} // namespace

namespace USFileUtil {

bool AffirmPath(const char* path) { return vfs_mkdir(path) == 0; }

bool CheckFileExists(const char* path) {
	VfsStat info;
	return vfs_stat(path, &info) == 0 && info.mExists && !info.mIsDir;
}

bool CheckPathExists(const char* path) {
	VfsStat info;
	return vfs_stat(path, &info) == 0 && info.mExists && info.mIsDir;
}

bool Copy(const char* source, const char* destination) {
	if (!source || !destination) return false;
	VfsStat info;
	if (vfs_stat(source, &info) != 0 || !info.mExists) return false;
	if (info.mIsDir) return CopyFolder(source, destination);

	// Opening the destination empties it: copying a file onto itself would lose it.
	VirtualFileSystem& vfs = VirtualFileSystem::Get();
	STLString realSource = RealPathOf(vfs.GetAbsoluteFilePath(source));
	if (!realSource.empty() && realSource == RealPathOf(vfs.GetAbsoluteFilePath(destination))) return false;

	USFileHandleStream in;
	if (!in.OpenRead(source)) return false;
	USFileHandleStream out;
	if (!out.OpenWrite(destination)) return false;
	// A short write (a full disk) is a failed copy, as is a failed final flush.
	uint32_t expected = in.GetLength();
	uint32_t written = out.WriteAllFrom(in);
	bool closed = out.Close();
	return written == expected && closed;
}

bool DeleteDirectory(const char* path, bool deleteFiles, bool recursive) {
	if (!path) return true;
	VirtualFileSystem& vfs = VirtualFileSystem::Get();
	// A link is not a folder of its own: never entered, never emptied.
	if (vfs.IsSymbolicLink(path)) return false;
	if (!CheckPathExists(path)) return true;
	if (vfs_rmdir(path) == 0) return true;
	if (!deleteFiles && !recursive) return false;

	{
		WorkingDirectoryRestorer restore;
		// Without this check a failed change would empty the caller's working directory.
		if (vfs_chdir(path) != 0) return false;
		if (deleteFiles) {
			USFolderIterator files;
			files.Start();
			while (const char* name = files.NextFile()) {
				if (vfs.IsSymbolicLink(name)) vfs_remove(name);  // the link, not its target
				else DeleteFile(name);
			}
		}
		if (recursive) {
			USFolderIterator folders;
			folders.Start();
			while (const char* name = folders.NextFolder()) {
				if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
				DeleteDirectory(name, deleteFiles, true);
			}
		}
	}
	return vfs_rmdir(path) == 0;
}

bool DeleteFile(const char* path) {
	if (!CheckFileExists(path)) return true;
	return vfs_remove(path) == 0;
}

STLString GetAbsoluteDirectoryPath(const char* path) { return VirtualFileSystem::Get().GetAbsoluteDirPath(path); }
STLString GetAbsoluteFilePath(const char* path) { return VirtualFileSystem::Get().GetAbsoluteFilePath(path); }
STLString GetDirectoryPart(const char* path) { return VirtualFileSystem::GetDirPart(path); }
STLString GetRelativePath(const char* path) { return VirtualFileSystem::Get().GetRelativePath(path); }
STLString GetWorkingDirectory() { return VirtualFileSystem::Get().GetWorkingPath(); }

bool MountVirtualDirectory(const char* path, const char* archive) {
	return VirtualFileSystem::Get().MountVirtualDirectory(path, archive) == 0;
}

bool Rename(const char* oldPath, const char* newPath) { return vfs_rename(oldPath, newPath) == 0; }
bool SetWorkingDirectory(const char* path) { return vfs_chdir(path) == 0; }

} // namespace USFileUtil

// VirtualFileSystem.h: the process-wide file layer behind the vfs_ functions: the engine's
// working directory, canonical paths and the list of zip archives mounted at virtual folders.
#pragma once
#include <core/strings/STLString.h>
#include <core/files/ZipArchive.h>
#include <memory>
#include <mutex>
#include <vector>

/// A zip archive mounted read-only at a virtual directory.
struct VfsMount {
	STLString mPath;   ///< canonical absolute directory path, ending in '/'
	STLString mName;   ///< last component of mPath, without its '/'
	std::shared_ptr<ZipArchive> mArchive;  ///< shared with files and listings opened from it

	/// For a path inside this mount: sets local to the rest after mPath ("" for the mount
	/// directory itself) and returns true when that rest's directory exists in the archive.
	bool GetLocalPath(const STLString& path, STLString& local) const;
};

/// The singleton (made on first use, lives for the process). Its mutex guards the working
/// directory and the mount list and is never held while a file is read or written.
class VirtualFileSystem {
public:
	static VirtualFileSystem& Get();

	void Init();
	void Cleanup();

	/// A copy of the working directory (canonical, absolute, ending in '/').
	STLString GetWorkingPath();
	/// Moves into a mounted directory or (changing the process's directory too) a real one.
	int ChangeWorkingDir(const char* path);

	/// The path made absolute against the working directory and normalised. Outside mounts a
	/// ".." that follows a symbolic link leads where the system's own lookup goes (the link
	/// target's parent); everywhere else ".." works on the text, as NormalizePath.
	STLString GetAbsoluteDirPath(const char* path);
	STLString GetAbsoluteFilePath(const char* path);
	/// The path relative to the working directory ("../" for each level up).
	STLString GetRelativePath(const char* path);
	/// The slash-cleaned path up to and including its last '/'.
	static STLString GetDirPart(const char* path);

	/// Mounts the archive at the virtual directory, replacing any mount there; a null archive
	/// path only removes. A failed mount leaves no mount at that path. 0 or -1.
	int MountVirtualDirectory(const char* virtualPath, const char* archivePath);
	/// The innermost mount holding the absolute path, or null.
	std::shared_ptr<VfsMount> FindMount(const STLString& absolutePath);
	bool IsInsideMount(const STLString& absolutePath);
	/// The first mount after `after` (or from the first) lying below the directory.
	std::shared_ptr<VfsMount> NextMountBelow(const STLString& directory, const VfsMount* after);

	int MakeDir(const char* path);
	int Remove(const char* path);
	int RemoveDir(const char* path);
	int Rename(const char* oldPath, const char* newPath);
	/// What tells this file's bytes from any other's, for keeping decoded files: an archive
	/// entry is known by its archive's serial and the entry; a plain file by its absolute path,
	/// device, inode, size and modification time (nanoseconds). Empty when the path names no
	/// file (a folder, or nothing). Equal identities mean the same bytes unless a file was
	/// rewritten in place to the same size within the file system's clock resolution.
	STLString GetFileIdentity(const char* path);
	/// True when the path names a symbolic link (never inside a mount).
	bool IsSymbolicLink(const char* path);

	/// Path forms, on the text alone. Runs of '/' and '\\' become one '/'; "." components are
	/// dropped; ".." removes the component before it (and is dropped at the root).
	static STLString CleanPathSlashes(const char* path);
	static STLString NormalizePath(const char* path);
	/// NormalizePath plus a trailing '/'.
	static STLString NormalizeDirPath(const char* path);
	/// Length of the longest common prefix (ignoring case) that ends with a '/' of a; a b that
	/// ends where a has its '/' still counts.
	static size_t MatchPathPrefix(const char* a, const char* b);
	/// Starts with '/' or '\\'. (No drive letters here: "c:x" is a relative name.)
	static bool IsAbsolutePath(const char* path);

private:
	VirtualFileSystem() = default;
	const STLString& WorkingPathLocked();
	std::shared_ptr<VfsMount> FindMountLocked(const STLString& absolutePath) const;
	/// NormalizePath; with onDisk, each ".." first passes ResolveLinkBeforeParent.
	static STLString Normalize(const char* path, VirtualFileSystem* onDisk);
	/// prefix (absolute, ending in '/'): when its last component is a symbolic link outside
	/// every mount, becomes the link's real target path (ending in '/'); otherwise unchanged.
	/// Takes the mutex (through IsInsideMount), so never called with it held.
	void ResolveLinkBeforeParent(STLString& prefix);

	std::mutex mMutex;
	STLString mWorkingPath;
	std::vector<std::shared_ptr<VfsMount>> mMounts;  ///< newest first
};

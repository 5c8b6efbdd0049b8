// VirtualFileSystem.cpp: canonical paths, the working directory and the mount list.
#include <core/files/VirtualFileSystem.h>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest path MakeDir accepts, as the system's directory calls are sized for.
constexpr size_t kMaxMakeDirPath = 1023;

// "/a/b//" becomes "/a/b", but a lone "/" is kept because the root has no shorter form.
STLString StripTrailingSlashes(STLString path) {
	while (path.size() > 1 && path.back() == '/') path.pop_back();
	return path;
}

bool EqualsIgnoringCase(const STLString& a, const STLString& b) {
	return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

// Expects a path that FindMountLocked already matched to this mount, because it cuts by length
// without comparing. With mPath "/game/data/" (11 characters), "/game/data/maps/" leaves "maps/".
// local is filled even when the result is false.
bool VfsMount::GetLocalPath(const STLString& path, STLString& local) const {
	local.clear();
	if (path.size() <= mPath.size()) return true;  // the mount directory itself (with or without '/')
	local.assign(path, mPath.size(), STLString::npos);
	return mArchive && mArchive->FindDir(local.c_str()) != nullptr;
}

VirtualFileSystem& VirtualFileSystem::Get() {
	// Never destroyed: files and listings may still be closed from exit handlers.
	static VirtualFileSystem* sInstance = new VirtualFileSystem();
	return *sInstance;
}

void VirtualFileSystem::Init() {
	char buffer[1024];
	std::lock_guard<std::mutex> lock(mMutex);
	// NormalizeDirPath works on the text alone and takes no lock, so it can run here;
	// GetAbsoluteDirPath would lock mMutex a second time and deadlock.
	if (getcwd(buffer, sizeof(buffer))) mWorkingPath = NormalizeDirPath(buffer);
	else mWorkingPath = "/";
}

void VirtualFileSystem::Cleanup() {
	std::vector<std::shared_ptr<VfsMount>> mounts;
	{
		std::lock_guard<std::mutex> lock(mMutex);
		// The list is swapped out under the lock but destroyed after it is released, so freeing
		// archives never holds up other callers.
		mounts.swap(mMounts);
	}
	// Archives still used by open files or listings live on until those close.
}

// The caller holds mMutex. An empty mWorkingPath means "not set yet"; a set one is absolute and
// ends in '/'.
const STLString& VirtualFileSystem::WorkingPathLocked() {
	// Code that runs before vfs_init (tests, tools) still gets the process's directory.
	if (mWorkingPath.empty()) {
		char buffer[1024];
		mWorkingPath = getcwd(buffer, sizeof(buffer)) ? NormalizeDirPath(buffer) : STLString("/");
	}
	return mWorkingPath;
}

STLString VirtualFileSystem::GetWorkingPath() {
	std::lock_guard<std::mutex> lock(mMutex);
	// The copy is made while the lock is still held, so a concurrent directory change cannot
	// disturb it.
	return WorkingPathLocked();
}

int VirtualFileSystem::ChangeWorkingDir(const char* path) {
	if (!path) return -1;
	// Resolved before locking, since GetAbsoluteDirPath takes mMutex itself.
	STLString absolute = GetAbsoluteDirPath(path);
	std::lock_guard<std::mutex> lock(mMutex);
	std::shared_ptr<VfsMount> mount = FindMountLocked(absolute);
	if (mount) {
		// Inside an archive the process's own directory stays where it is.
		STLString local;
		if (!mount->GetLocalPath(absolute, local)) return -1;
		mWorkingPath = absolute;
		return 0;
	}
	// The process moves first, so a refused change leaves mWorkingPath as it was.
	if (chdir(absolute.c_str()) != 0) return -1;
	mWorkingPath = absolute;
	return 0;
}

STLString VirtualFileSystem::GetAbsoluteDirPath(const char* path) {
	if (!path) return "/";
	// The working path ends in '/', so plain joining is enough: "/game/" and "a" give "/game/a".
	// An empty path names the working directory itself.
	STLString full = IsAbsolutePath(path) ? STLString() : GetWorkingPath();
	full += path;
	STLString out = Normalize(full.c_str(), this);
	if (out.empty() || out.back() != '/') out.push_back('/');
	return out;
}

// No final '/' is added here, but one written in path is kept: "a/" in "/game/" gives "/game/a/".
STLString VirtualFileSystem::GetAbsoluteFilePath(const char* path) {
	if (!path) return "/";
	STLString full = IsAbsolutePath(path) ? STLString() : GetWorkingPath();
	full += path;
	return Normalize(full.c_str(), this);
}

STLString VirtualFileSystem::GetRelativePath(const char* path) {
	if (!path) return STLString();
	STLString absolute = GetAbsoluteFilePath(path);
	STLString working = GetWorkingPath();
	// From "/game/saves/" to "/game/data/a.txt" the shared part is "/game/", 6 characters. The one
	// slash left in the working path gives one "../", and the rest of the target follows:
	// "../data/a.txt".
	size_t common = MatchPathPrefix(absolute.c_str(), working.c_str());
	if (common == 0) return CleanPathSlashes(path);
	STLString relative;
	for (size_t i = common; i < working.size(); ++i) {
		if (working[i] == '/') relative += "../";
	}
	if (common < absolute.size()) relative.append(absolute, common, STLString::npos);
	return relative;
}

// "a\b/c.txt" gives "a/b/"; a name without any slash gives an empty string.
STLString VirtualFileSystem::GetDirPart(const char* path) {
	STLString clean = CleanPathSlashes(path);
	size_t slash = clean.rfind('/');
	if (slash == STLString::npos) return STLString();
	return clean.Slice(0, slash + 1);
}

int VirtualFileSystem::MountVirtualDirectory(const char* virtualPath, const char* archivePath) {
	if (!virtualPath) return -1;
	STLString absolute = GetAbsoluteDirPath(virtualPath);

	// The archive is read before taking the lock: reading may be slow.
	std::shared_ptr<ZipArchive> archive;
	if (archivePath) {
		archive = std::make_shared<ZipArchive>();
		STLString archiveFile = GetAbsoluteFilePath(archivePath);
		if (archive->Open(archiveFile.c_str()) != 0) archive.reset();
	}

	std::lock_guard<std::mutex> lock(mMutex);
	for (auto it = mMounts.begin(); it != mMounts.end();) {
		// A path holds at most one mount, so the old one goes first, whatever the case of its
		// letters. This happens even when the new archive failed to open, as that is reported only
		// after the loop.
		if (EqualsIgnoringCase((*it)->mPath, absolute)) it = mMounts.erase(it);
		else ++it;
	}
	if (!archivePath) return 0;
	if (!archive) return -1;

	auto mount = std::make_shared<VfsMount>();
	mount->mPath = absolute;
	// The name is the last component: "/game/data/" gives "data". Without the trim, rfind would
	// find the final slash and the name would be empty.
	STLString trimmed = StripTrailingSlashes(absolute);
	size_t slash = trimmed.rfind('/');
	mount->mName = (slash == STLString::npos) ? trimmed : trimmed.Slice(slash + 1, trimmed.size());
	mount->mArchive = std::move(archive);
	mMounts.insert(mMounts.begin(), std::move(mount));
	return 0;
}

std::shared_ptr<VfsMount> VirtualFileSystem::FindMountLocked(const STLString& absolutePath) const {
	std::shared_ptr<VfsMount> best;
	for (const auto& mount : mMounts) {
		// A mount matches only when its whole path is a prefix. The mount folder written without
		// its final '/' matches too, so "/a" belongs to a mount at "/a/".
		if (MatchPathPrefix(mount->mPath.c_str(), absolutePath.c_str()) != mount->mPath.size()) continue;
		// The deepest mount wins: with mounts at "/a/" and "/a/b/", "/a/b/c.txt" belongs to the
		// second.
		if (!best || mount->mPath.size() > best->mPath.size()) best = mount;
	}
	return best;
}

std::shared_ptr<VfsMount> VirtualFileSystem::FindMount(const STLString& absolutePath) {
	std::lock_guard<std::mutex> lock(mMutex);
	return FindMountLocked(absolutePath);
}

bool VirtualFileSystem::IsInsideMount(const STLString& absolutePath) { return FindMount(absolutePath) != nullptr; }

// Steps through the mounts at any depth under directory: pass null first, then the mount last
// returned. directory must end in '/', or the prefix length never equals its size and nothing is
// found.
std::shared_ptr<VfsMount> VirtualFileSystem::NextMountBelow(const STLString& directory, const VfsMount* after) {
	std::lock_guard<std::mutex> lock(mMutex);
	size_t i = 0;
	if (after) {
		while (i < mMounts.size() && mMounts[i].get() != after) ++i;
		// If after has been unmounted meanwhile, i is already past the end and the walk finishes
		// instead of starting over.
		++i;
	}
	for (; i < mMounts.size(); ++i) {
		const STLString& path = mMounts[i]->mPath;
		if (path.size() > directory.size() &&
		    MatchPathPrefix(directory.c_str(), path.c_str()) == directory.size()) {
			return mMounts[i];
		}
	}
	return nullptr;
}

int VirtualFileSystem::MakeDir(const char* path) {
	if (!path) return -1;
	STLString absolute = GetAbsoluteDirPath(path);
	if (absolute.size() > kMaxMakeDirPath || IsInsideMount(absolute)) return -1;
	// Each slash after the root closes one level: "/a/b/" makes "/a" at index 2 and "/a/b" at
	// index 4. Levels made before a failure stay.
	for (size_t i = 1; i < absolute.size(); ++i) {
		if (absolute[i] != '/') continue;
		STLString level = absolute.Slice(0, i);
		if (mkdir(level.c_str(), 0775) == 0) continue;
		if (errno != EEXIST) return -1;
		// "Already exists" only counts when it is a directory: a file there is a failure.
		struct stat info;
		if (stat(level.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return -1;
	}
	return 0;
}

int VirtualFileSystem::Remove(const char* path) {
	if (!path) return -1;
	STLString absolute = GetAbsoluteFilePath(path);
	if (IsInsideMount(absolute)) return -1;
	return remove(absolute.c_str()) == 0 ? 0 : -1;
}

int VirtualFileSystem::RemoveDir(const char* path) {
	if (!path) return -1;
	STLString absolute = GetAbsoluteFilePath(path);
	if (IsInsideMount(absolute)) return -1;
	// rmdir takes only an empty folder, so callers must clear the contents first.
	return rmdir(absolute.c_str()) == 0 ? 0 : -1;
}

int VirtualFileSystem::Rename(const char* oldPath, const char* newPath) {
	if (!oldPath || !newPath) return -1;
	STLString from = GetAbsoluteFilePath(oldPath);
	STLString to = GetAbsoluteFilePath(newPath);
	// Both ends must lie outside the mounts, because archives are read-only and the system knows
	// nothing of their paths.
	if (IsInsideMount(from) || IsInsideMount(to)) return -1;
	return rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

STLString VirtualFileSystem::GetFileIdentity(const char* path) {
	if (!path) return STLString();
	STLString absolute = GetAbsoluteFilePath(path);
	if (std::shared_ptr<VfsMount> mount = FindMount(absolute)) {
		STLString local;
		if (!mount->GetLocalPath(absolute, local) || !mount->mArchive) return STLString();
		const ZipFileEntry* entry = mount->mArchive->FindFile(local.c_str());
		if (!entry) return STLString();
		STLString identity;
		// The serial tells archives apart and the header offset tells entries within one archive
		// apart.
		identity.AppendFormat("zip:%llu:%lu", (unsigned long long)mount->mArchive->GetSerial(),
		                      (unsigned long)entry->mHeaderOffset);
		return identity;
	}
	struct stat info;
	// stat follows links, so size and time are those of the target. The path added at the end
	// still gives two links to one file different identities.
	if (stat(absolute.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return STLString();
	STLString identity;
	identity.AppendFormat("file:%llu:%llu:%lld:%lld.%09ld:", (unsigned long long)info.st_dev,
	                      (unsigned long long)info.st_ino, (long long)info.st_size,
	                      (long long)info.st_mtim.tv_sec, (long)info.st_mtim.tv_nsec);
	identity += absolute;
	return identity;
}

bool VirtualFileSystem::IsSymbolicLink(const char* path) {
	if (!path) return false;
	// The trailing slash has to go: lstat on "link/" would follow the link and report the folder
	// behind it.
	STLString absolute = StripTrailingSlashes(GetAbsoluteFilePath(path));
	if (IsInsideMount(absolute)) return false;
	struct stat info;
	return lstat(absolute.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

STLString VirtualFileSystem::CleanPathSlashes(const char* path) {
	STLString clean;
	if (!path) return clean;
	for (const char* p = path; *p; ++p) {
		bool slash = *p == '/' || *p == '\\';
		if (slash) {
			if (clean.empty() || clean.back() != '/') clean.push_back('/');
		} else {
			clean.push_back(*p);
		}
	}
	return clean;
}

STLString VirtualFileSystem::NormalizePath(const char* path) { return Normalize(path, nullptr); }

// Without onDisk this is pure text work; with it, a ".." may read the disk and lock mMutex, so the
// caller must not hold that lock. "/game/./a//../b.txt" becomes "/game/b.txt", and a ".." with
// nothing left to drop is ignored: "/../a" gives "/a".
STLString VirtualFileSystem::Normalize(const char* path, VirtualFileSystem* onDisk) {
	STLString clean = CleanPathSlashes(path);
	STLString out;
	size_t i = 0;
	if (!clean.empty() && clean[0] == '/') {
		out = "/";
		i = 1;
	}
	const size_t root = out.size();
	while (i < clean.size()) {
		size_t slash = clean.find('/', i);
		bool hasSlash = slash != STLString::npos;
		size_t end = hasSlash ? slash : clean.size();
		size_t length = end - i;
		if (length == 1 && clean[i] == '.') {
			// dropped with its slash
		} else if (length == 2 && clean[i] == '.' && clean[i + 1] == '.') {
			if (out.size() > root) {
				// This must precede the drop, which would otherwise remove the link's name instead
				// of its target's. The link may resolve to "/", hence the second size test.
				if (onDisk) onDisk->ResolveLinkBeforeParent(out);
				// Every written component ends with its slash here: drop back to the one before.
				if (out.size() > root) {
					// "/game/a/" loses its last slash, the previous one is found at index 5, and
					// the resize to 6 leaves "/game/".
					out.pop_back();
					size_t previous = out.rfind('/');
					out.resize(previous == STLString::npos || previous < root ? root : previous + 1);
				}
			}
		} else {
			out.append(clean, i, length);
			if (hasSlash) out.push_back('/');
		}
		i = end + 1;
	}
	return out;
}

void VirtualFileSystem::ResolveLinkBeforeParent(STLString& prefix) {
	// prefix is absolute and ends with the '/' of the component that ".." leaves. Only a
	// symbolic link makes the system's answer differ from the text's: the parent of a real
	// folder is the folder named by the rest of the prefix.
	STLString component = StripTrailingSlashes(prefix);
	if (component.size() <= 1 || IsInsideMount(component)) return;
	struct stat info;
	if (lstat(component.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return;
	// With a null buffer realpath allocates the result, which is freed once copied.
	char* real = realpath(component.c_str(), nullptr);
	if (!real) return;  // a dangling link: left to the text, as before
	// If "/game/link/" points to "/data/maps", prefix becomes "/data/maps/" and the caller's drop
	// then leaves "/data/".
	prefix = real;
	free(real);
	if (prefix.back() != '/') prefix.push_back('/');
}

STLString VirtualFileSystem::NormalizeDirPath(const char* path) {
	STLString out = NormalizePath(path);
	if (out.empty() || out.back() != '/') out.push_back('/');
	return out;
}

// Returns the length of the shared leading part, counted in whole components and ignoring case.
// "/data/" against "/database/" gives 1, not 5, because only a matched '/' moves last forward.
size_t VirtualFileSystem::MatchPathPrefix(const char* a, const char* b) {
	size_t last = 0;
	for (size_t i = 0; a[i]; ++i) {
		if (!b[i]) {
			// b may end just before a slash of a, so "/a/" against "/a" still counts in full, 3.
			if (a[i] == '/') last = i + 1;
			break;
		}
		// The casts matter for bytes above 127: tolower is undefined for negative values other
		// than EOF.
		if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) break;
		if (a[i] == '/') last = i + 1;
	}
	return last;
}

// A leading backslash counts because CleanPathSlashes turns it into '/'.
bool VirtualFileSystem::IsAbsolutePath(const char* path) { return path && (path[0] == '/' || path[0] == '\\'); }

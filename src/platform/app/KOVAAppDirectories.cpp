// KOVAAppDirectories.cpp: $XDG_DATA_HOME (default ~/.local/share) and $XDG_CACHE_HOME
// (default ~/.cache), each with "kova/<application>" below; relative values of the XDG
// variables are ignored, as the rules say.
#include <platform/app/KOVAAppDirectories.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Relative or missing HOME values fall through to the user's passwd entry, then to "/tmp", so
// callers can count on an absolute path.
std::string HomeDirectory() {
	const char* home = getenv("HOME");
	if (home && home[0] == '/') return home;
	struct passwd* entry = getpwuid(getuid());
	if (entry && entry->pw_dir && entry->pw_dir[0] == '/') return entry->pw_dir;
	return "/tmp";
}

// Callers append "/" and a name, so a bare root becomes an empty string: "/" joined with ".cache"
// gives "/.cache", not "//.cache".
std::string WithoutTrailingSlashes(std::string path) {
	while (path.size() > 1 && path.back() == '/') path.pop_back();
	return path == "/" ? std::string() : path;
}

std::string BaseDirectory(const char* variable, const char* fallbackBelowHome) {
	const char* value = getenv(variable);
	if (value && value[0] == '/') return WithoutTrailingSlashes(value);
	return WithoutTrailingSlashes(HomeDirectory()) + "/" + fallbackBelowHome;
}

} // namespace

KOVAAppDirectories::KOVAAppDirectories(const KOVAAppInfo& app) {
	std::string name = FolderName(app);
	std::string data = BaseDirectory("XDG_DATA_HOME", ".local/share") + "/kova/" + name;
	mDocuments = data + "/Documents";
	mAppSupport = data + "/Application Support";
	mCaches = BaseDirectory("XDG_CACHE_HOME", ".cache") + "/kova/" + name;
}

bool KOVAAppDirectories::IsFolderName(const std::string& name) {
	if (name.empty() || name.size() > MAX_NAME_LENGTH) return false;
	// Rejects "." and "..", which would resolve to the parent folders instead of a folder of the
	// application's own.
	if (name.find_first_not_of('.') == std::string::npos) return false;
	for (char c : name) {
		bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
		          c == '-';
		if (!ok) return false;
	}
	return true;
}

std::string KOVAAppDirectories::FolderName(const KOVAAppInfo& app) {
	if (IsFolderName(app.mIdentifier)) return app.mIdentifier;
	// A copy is trimmed first, so "/games/demo/" yields "demo" rather than an empty last part. A
	// path of "/" does yield an empty part, which IsFolderName refuses, leaving the fixed name.
	std::string folder = app.mResourceDirectory;
	while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
	size_t slash = folder.find_last_of('/');
	std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
	if (IsFolderName(last)) return last;
	return "kova-game";
}

std::string KOVAAppDirectories::ForDomain(uint32_t kind) const {
	switch (kind) {
		case DOMAIN_DOCUMENTS: return mDocuments;
		case DOMAIN_CACHES: return mCaches;
		case DOMAIN_APP_SUPPORT: return mAppSupport;
		default: return std::string();
	}
}

bool KOVAAppDirectories::Affirm(const std::string& path, std::string& error) {
	if (path.empty() || path[0] != '/') {
		error = "not an absolute path";
		return false;
	}
	struct stat info;
	if (stat(path.c_str(), &info) == 0) {
		if (S_ISDIR(info.st_mode)) return true;
		error = "a file is in the way";
		return false;
	}
	// Each missing ancestor in turn, from the top.
	for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
		// For "/a/b/c" the parts are "/a", "/a/b" and the full path. The search starts at index 1,
		// so the empty text before the leading slash is never passed to mkdir.
		std::string part = slash == std::string::npos ? path : path.substr(0, slash);
		// EEXIST counts as success because existing ancestors are normal, and another process may
		// create a folder between the first stat and this call.
		if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
			error = strerror(errno);
			return false;
		}
		if (slash == std::string::npos) break;
	}
	// mkdir reports EEXIST for a plain file too, so only this second stat proves that the path
	// ended up as a directory.
	if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
		error = "a file is in the way";
		return false;
	}
	return true;
}

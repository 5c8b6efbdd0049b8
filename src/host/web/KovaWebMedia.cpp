// KovaWebMedia.cpp: looks for GStreamer's plugin files where GStreamer looks for them.
#include <host/web/KovaWebMedia.h>
#include <host/app/KovaSystemLog.h>
#include <dlfcn.h>
#include <unistd.h>
#include <cstdlib>

namespace {

// appsink takes a video's pictures, playbin builds every player, autoaudiosink plays sound;
// without the first two or the last, WebKit's web process ends at a page's first media source.
struct Need {
	const char* mElement;
	const char* mPlugin;   ///< the plugin file that holds it
	const char* mPackage;  ///< the Debian package that holds the plugin
};
const Need kNeeds[] = {
    {"appsink", "libgstapp.so", "gstreamer1.0-plugins-base"},
    {"playbin", "libgstplayback.so", "gstreamer1.0-plugins-base"},
    {"autoaudiosink", "libgstautodetect.so", "gstreamer1.0-plugins-good"},
};

// The folders GStreamer loads plugins from, in its order, given its environment values (null
// where unset) and the folder of its own library.
std::string Folders(const char* systemPath, const char* oldSystemPath, const char* extraPath, const char* oldExtraPath,
                    const std::string& libraryFolder) {
	// GStreamer reads the extra folders first, then the system's: each its versioned
	// variable, or the plain one where that is unset.
	const char* extra = extraPath ? extraPath : oldExtraPath;
	const char* system = systemPath ? systemPath : oldSystemPath;
	std::string folders = extra ? extra : "";
	if (!folders.empty()) folders += ':';
	if (system) {
		folders += system;
	} else {
		folders += libraryFolder + "/gstreamer-1.0";
		if (const char* home = getenv("HOME")) folders += std::string(":") + home + "/.local/share/gstreamer-1.0/plugins";
	}
	return folders;
}

bool Found(const std::string& folders, const char* plugin) {
	size_t start = 0;
	while (start <= folders.size()) {
		size_t end = folders.find(':', start);
		if (end == std::string::npos) end = folders.size();
		if (end > start && access((folders.substr(start, end - start) + "/" + plugin).c_str(), R_OK) == 0) return true;
		start = end + 1;
	}
	return false;
}

std::string Look() {
	// GStreamer's library is loaded with WebKit's; its plugins lie in a folder beside it.
	// Where it cannot be found, WebKit is left to find them.
	void* gstreamer = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
	void* symbol = gstreamer ? dlsym(gstreamer, "gst_init") : nullptr;
	Dl_info info;
	if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) {
		if (gstreamer) dlclose(gstreamer);
		return std::string();
	}
	char resolved[4096];
	std::string library = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
	std::string libraryFolder = library.substr(0, library.find_last_of('/'));
	dlclose(gstreamer);  // it stays loaded with WebKit
	std::string folders = Folders(getenv("GST_PLUGIN_SYSTEM_PATH_1_0"), getenv("GST_PLUGIN_SYSTEM_PATH"),
	                                            getenv("GST_PLUGIN_PATH_1_0"), getenv("GST_PLUGIN_PATH"), libraryFolder);
	std::string missing;
	for (const Need& need : kNeeds) {
		if (Found(folders, need.mPlugin)) continue;
		if (!missing.empty()) missing += ", ";
		missing += std::string(need.mElement) + " (" + need.mPackage + ")";
	}
	if (!missing.empty()) {
		KovaSystemLog("kova: a web page's sound and video cannot play: GStreamer's %s not found; a page's media "
		              "fail, and the page goes on", missing.c_str());
	}
	return missing;
}

} // namespace

const std::string& KovaWebMedia::Missing() {
	static const std::string sMissing = Look();
	return sMissing;
}

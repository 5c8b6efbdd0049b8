// KovaWebLibrary.cpp: opens the web engine's libraries by their versioned names and resolves
// the table, once it is known that WebKit can start on this machine.
#include <host/web/KovaWebLibrary.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The runtime libraries' names, as Debian installs them (the -dev packages are not needed to
// run).
constexpr const char* kGLib = "libglib-2.0.so.0";
constexpr const char* kGObject = "libgobject-2.0.so.0";
constexpr const char* kGio = "libgio-2.0.so.0";
constexpr const char* kWpe = "libwpe-1.0.so.1";
constexpr const char* kFdo = "libWPEBackend-fdo-1.0.so.1";
constexpr const char* kWayland = "libwayland-server.so.0";
constexpr const char* kSoup = "libsoup-3.0.so.0";
constexpr const char* kWebKit = "libWPEWebKit-1.1.so.0";
constexpr int kLibraries = 8;

// The address space this process holds now, in bytes.
double AddressSpaceUsed() {
	FILE* statm = fopen("/proc/self/statm", "r");
	unsigned long pages = 0;
	if (statm) {
		if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
		fclose(statm);
	}
	return (double)pages * (double)sysconf(_SC_PAGESIZE);
}

std::string Gigabytes(double bytes) {
	char text[32];
	snprintf(text, sizeof(text), "%.1f GB", bytes / (1024.0 * 1024.0 * 1024.0));
	return text;
}

// The helper programs WebKit starts live in the folder named after it beside its library
// (Debian's layout; WebKit has the path built in).
bool FindHelpers(void* webkitSymbol, std::string& why) {
	Dl_info info;
	if (!dladdr(webkitSymbol, &info) || !info.dli_fname) return true;  // nothing to say where: WebKit knows
	std::string library = info.dli_fname;
	std::string folder = library.substr(0, library.find_last_of('/'));
	char resolved[PATH_MAX];
	if (realpath(folder.c_str(), resolved)) folder = resolved;
	for (const char* helper : {"WPENetworkProcess", "WPEWebProcess"}) {
		std::string path = folder + "/wpe-webkit-1.1/" + helper;
		if (access(path.c_str(), X_OK) != 0) {
			why = "WebKit's helper program " + path + " cannot run (" + strerror(errno) + ")";
			return false;
		}
	}
	return true;
}

bool Resolve(std::string& why, KovaWebLibrary& library) {
	// WebKit reserves its address space at start and aborts the process when it cannot.
	rlimit limit;
	if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
		double used = AddressSpaceUsed();
		if ((double)limit.rlim_cur < used + KovaWebLibrary::ADDRESS_SPACE_NEEDED) {
			why = "the address space is limited to " + Gigabytes((double)limit.rlim_cur) + " (ulimit -v), and WebKit needs " +
			      Gigabytes(KovaWebLibrary::ADDRESS_SPACE_NEEDED) + " of it beside the game's " + Gigabytes(used);
			return false;
		}
	}
	void* handles[kLibraries];
	const char* names[kLibraries] = {kGLib, kGObject, kGio, kWpe, kFdo, kWayland, kSoup, kWebKit};
	for (int i = 0; i < kLibraries; ++i) {
		handles[i] = dlopen(names[i], RTLD_NOW | RTLD_GLOBAL);
		if (!handles[i]) {
			const char* error = dlerror();
			why = error ? error : names[i];
			return false;
		}
	}
	// GLib's three libraries answer for each other's names; each other group from its own.
	auto find = [&](const char* name, int first, int last) -> void* {
		for (int i = first; i <= last; ++i) {
			if (void* symbol = dlsym(handles[i], name)) return symbol;
		}
		why = std::string("no ") + name + " in the web libraries";
		return nullptr;
	};
	bool ok = true;
#define KOVA_WEB_RESOLVE(first, last)                                                                                \
	[&](const char* name, auto& field) {                                                                             \
		if (!ok) return;                                                                                               \
		field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(find(name, first, last));                 \
		ok = field != nullptr;                                                                                         \
	}
	auto glib = KOVA_WEB_RESOLVE(0, 2);
	auto wpe = KOVA_WEB_RESOLVE(3, 3);
	auto fdo = KOVA_WEB_RESOLVE(4, 4);
	auto wayland = KOVA_WEB_RESOLVE(5, 5);
	auto soup = KOVA_WEB_RESOLVE(6, 6);
	auto webkit = KOVA_WEB_RESOLVE(7, 7);
#undef KOVA_WEB_RESOLVE
#define KOVA_WEB_GLIB(name) glib(#name, library.name);
#define KOVA_WEB_WPE(result, name, parameters) wpe(#name, library.name);
#define KOVA_WEB_FDO(result, name, parameters) fdo(#name, library.name);
#define KOVA_WEB_WAYLAND(result, name, parameters) wayland(#name, library.name);
#define KOVA_WEB_SOUP(result, name, parameters) soup(#name, library.name);
#define KOVA_WEB_WEBKIT(result, name, parameters) webkit(#name, library.name);
	KOVA_WEB_GLIB_FUNCTIONS(KOVA_WEB_GLIB)
	KOVA_WEB_WPE_FUNCTIONS(KOVA_WEB_WPE)
	KOVA_WEB_FDO_FUNCTIONS(KOVA_WEB_FDO)
	KOVA_WEB_WAYLAND_FUNCTIONS(KOVA_WEB_WAYLAND)
	KOVA_WEB_SOUP_FUNCTIONS(KOVA_WEB_SOUP)
	KOVA_WEB_WEBKIT_FUNCTIONS(KOVA_WEB_WEBKIT)
#undef KOVA_WEB_GLIB
#undef KOVA_WEB_WPE
#undef KOVA_WEB_FDO
#undef KOVA_WEB_WAYLAND
#undef KOVA_WEB_SOUP
#undef KOVA_WEB_WEBKIT
	if (!ok) return false;
	// WebKit ends the process (a fatal GLib error) when it cannot start a helper program.
	return FindHelpers(reinterpret_cast<void*>(library.webkit_web_view_load_uri), why);
}

} // namespace

const KovaWebLibrary* KovaWebLibrary::Get(std::string& why) {
	static std::string sWhy;
	static KovaWebLibrary sLibrary;
	static bool sLoaded = Resolve(sWhy, sLibrary);
	why = sWhy;
	return sLoaded ? &sLibrary : nullptr;
}

bool KovaWebLibrary::StartBackend(std::string& why) const {
	// WebKit loads its view backend by name; the FDO backend hands pages over in shared
	// memory, which any GL context (a window's or Mesa's surfaceless one) can take as a
	// texture. Its Wayland display joins the main context, pumped on the main thread.
	static bool sStarted = wpe_loader_init(kFdo) && wpe_fdo_initialize_shm();
	if (!sStarted) why = "the FDO backend did not start";
	return sStarted;
}

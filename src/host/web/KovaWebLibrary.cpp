// KovaWebLibrary.cpp: opens the web engine's libraries by their versioned names and resolves
// the table.
#include <host/web/KovaWebLibrary.h>
#include <dlfcn.h>

namespace {

// The runtime libraries' names, as Debian installs them (the -dev packages are not needed to
// run).
constexpr const char* kGLib = "libglib-2.0.so.0";
constexpr const char* kGObject = "libgobject-2.0.so.0";
constexpr const char* kGio = "libgio-2.0.so.0";
constexpr const char* kWpe = "libwpe-1.0.so.1";
constexpr const char* kFdo = "libWPEBackend-fdo-1.0.so.1";
constexpr const char* kWayland = "libwayland-server.so.0";
constexpr const char* kWebKit = "libWPEWebKit-1.1.so.0";

bool Resolve(std::string& why, KovaWebLibrary& library) {
	void* handles[7];
	const char* names[7] = {kGLib, kGObject, kGio, kWpe, kFdo, kWayland, kWebKit};
	for (int i = 0; i < 7; ++i) {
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
	auto webkit = KOVA_WEB_RESOLVE(6, 6);
#undef KOVA_WEB_RESOLVE
#define KOVA_WEB_GLIB(name) glib(#name, library.name);
#define KOVA_WEB_WPE(result, name, parameters) wpe(#name, library.name);
#define KOVA_WEB_FDO(result, name, parameters) fdo(#name, library.name);
#define KOVA_WEB_WAYLAND(result, name, parameters) wayland(#name, library.name);
#define KOVA_WEB_WEBKIT(result, name, parameters) webkit(#name, library.name);
	KOVA_WEB_GLIB_FUNCTIONS(KOVA_WEB_GLIB)
	KOVA_WEB_WPE_FUNCTIONS(KOVA_WEB_WPE)
	KOVA_WEB_FDO_FUNCTIONS(KOVA_WEB_FDO)
	KOVA_WEB_WAYLAND_FUNCTIONS(KOVA_WEB_WAYLAND)
	KOVA_WEB_WEBKIT_FUNCTIONS(KOVA_WEB_WEBKIT)
#undef KOVA_WEB_GLIB
#undef KOVA_WEB_WPE
#undef KOVA_WEB_FDO
#undef KOVA_WEB_WAYLAND
#undef KOVA_WEB_WEBKIT
	if (!ok) return false;
	// WebKit loads its view backend by name; the FDO backend hands pages over in shared
	// memory, which any GL context (a window's or Mesa's surfaceless one) can take as a texture.
	if (!library.wpe_loader_init(kFdo) || !library.wpe_fdo_initialize_shm()) {
		why = "the FDO backend did not start";
		return false;
	}
	return true;
}

} // namespace

const KovaWebLibrary* KovaWebLibrary::Get(std::string& why) {
	static std::string sWhy;
	static KovaWebLibrary sLibrary;
	static bool sLoaded = Resolve(sWhy, sLibrary);
	why = sWhy;
	return sLoaded ? &sLibrary : nullptr;
}

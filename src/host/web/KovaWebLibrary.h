// KovaWebLibrary.h: the web engine's libraries (WPE WebKit, its FDO backend, libwpe, the
// Wayland server's buffer calls, libsoup's headers, GLib), opened when the first web view is made and never at
// start-up: the functions the host calls (declared in KovaWebApi.h) are resolved by name into
// one table; nothing links against these libraries.
#pragma once
#include <host/web/KovaWebApi.h>
#include <string>

class KovaWebLibrary {
public:
#define KOVA_WEB_GLIB_FIELD(name) decltype(&::name) name = nullptr;
#define KOVA_WEB_FIELD(result, name, parameters) result(*name) parameters = nullptr;
	KOVA_WEB_GLIB_FUNCTIONS(KOVA_WEB_GLIB_FIELD)
	KOVA_WEB_WPE_FUNCTIONS(KOVA_WEB_FIELD)
	KOVA_WEB_FDO_FUNCTIONS(KOVA_WEB_FIELD)
	KOVA_WEB_WAYLAND_FUNCTIONS(KOVA_WEB_FIELD)
	KOVA_WEB_SOUP_FUNCTIONS(KOVA_WEB_FIELD)
	KOVA_WEB_WEBKIT_FUNCTIONS(KOVA_WEB_FIELD)
#undef KOVA_WEB_GLIB_FIELD
#undef KOVA_WEB_FIELD

	/// The libraries, opened and resolved at the first call; null where WebKit cannot start
	/// (why says why, once): a library missing or lacking a function, a helper program of
	/// WebKit's missing, or too little address space left (where WebKit would end the process
	/// itself). Later calls answer the same without trying again (a call while the first is
	/// still opening them waits for it). The libraries stay open until the process ends:
	/// WebKit's own threads outlive any one view. The first call takes tens of milliseconds
	/// with the files cached and up to a second without, so the web views make it on a thread
	/// of their own: it calls nothing of WebKit's but the loader's.
	static const KovaWebLibrary* Get(std::string& why);
	/// Starts WebKit's view backend, once per process; false (why says why) where it did not
	/// start. Main thread only, as every call into the libraries but Get.
	bool StartBackend(std::string& why) const;

	/// The address space WebKit reserves in the game's process as it starts, in bytes: with
	/// less under the address-space limit left (ulimit -v) it aborts. WebKit 2.38 needed
	/// between 5.5 and 5.6 GB beside a game using 1.5 GB.
	static constexpr double ADDRESS_SPACE_NEEDED = 6.0 * 1024 * 1024 * 1024;

	/// Connects a GLib signal to a plain function with data.
	unsigned long Connect(void* instance, const char* signal, void (*handler)(), void* data) const {
		return g_signal_connect_data(instance, signal, handler, data, nullptr, (GConnectFlags)0);
	}
};

// KovaWebLibrary.h: the web engine's libraries (WPE WebKit, its FDO backend, libwpe, the
// Wayland server's buffer calls, GLib), opened when the first web view is made and never at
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
	KOVA_WEB_WEBKIT_FUNCTIONS(KOVA_WEB_FIELD)
#undef KOVA_WEB_GLIB_FIELD
#undef KOVA_WEB_FIELD

	/// The libraries, opened and resolved at the first call; null when one is missing or lacks
	/// a function (why says what, once). Later calls answer the same without trying again.
	/// The libraries stay open until the process ends: WebKit's own threads outlive any one
	/// view.
	static const KovaWebLibrary* Get(std::string& why);

	/// Connects a GLib signal to a plain function with data.
	unsigned long Connect(void* instance, const char* signal, void (*handler)(), void* data) const {
		return g_signal_connect_data(instance, signal, handler, data, nullptr, (GConnectFlags)0);
	}
};

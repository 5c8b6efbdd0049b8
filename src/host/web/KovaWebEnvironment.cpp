// KovaWebEnvironment.cpp: an empty accessibility bus address where there is no session bus.
#include <host/web/KovaWebEnvironment.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace {

bool IsSet(const char* name) {
	const char* value = getenv(name);
	return value && *value;
}

} // namespace

void KovaWebEnvironment::Prepare() {
	if (getenv("WEBKIT_A11Y_BUS_ADDRESS") || IsSet("AT_SPI_BUS_ADDRESS") || IsSet("DBUS_SESSION_BUS_ADDRESS")) return;
	// GLib finds a session bus without the variable at its runtime folder's socket.
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
	setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
}

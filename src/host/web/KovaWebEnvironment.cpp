// KovaWebEnvironment.cpp: no accessibility bus where there is no session bus.
#include <host/web/KovaWebEnvironment.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace {

bool IsSet(const char* name) {
	const char* value = getenv(name);
	return value && *value;
}

// An address no bus answers at: a connection to it is refused at once.
constexpr const char* kNoBus = "unix:path=/dev/null";

} // namespace

void KovaWebEnvironment::Prepare() {
	if (getenv("WEBKIT_A11Y_BUS_ADDRESS") || IsSet("AT_SPI_BUS_ADDRESS") || IsSet("DBUS_SESSION_BUS_ADDRESS")) return;
	// GLib finds a session bus without the variable at its runtime folder's socket.
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
	// A page's process reads its bus from WEBKIT_A11Y_BUS_ADDRESS: empty, it looks for none.
	// With the sandbox, WebKit sets up a way to the bus for the page's process from
	// AT_SPI_BUS_ADDRESS, and asks the session bus where that is unset: set, it asks nothing
	// (the page's process, looking for no bus, never uses that way).
	setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
	setenv("AT_SPI_BUS_ADDRESS", kNoBus, 1);
}

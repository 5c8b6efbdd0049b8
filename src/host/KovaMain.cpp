// KovaMain.cpp: kova [options] GAME (see HostUsage)
#include <host/app/KovaHost.h>
#include <sim/loop/KOVAVersion.h>
#include <cstdio>

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer cannot see the software GL driver's own synchronisation (the driver is not
// instrumented), so it reports the driver's worker threads racing with its own mutexes; and
// it reports lock orders inside the window system's libraries (X11, xcb, EGL), which take
// their own locks in their own order. Suppressed by library, by kind of report: a
// "called_from_lib" entry would be fatal once a window's teardown unloads the driver.
extern "C" const char* __tsan_default_suppressions() {
	return "race:swrast_dri.so\nmutex:swrast_dri.so\nthread:swrast_dri.so\n"
	       "deadlock:libX11.so\ndeadlock:libxcb.so\ndeadlock:libEGL\n";
}
#endif

int main(int argc, char** argv) {
	KovaHostOptions options;
	std::string error;
	if (!ParseHostOptions(argc, argv, options, error)) {
		fprintf(stderr, "kova: %s\n%s", error.c_str(), HostUsage());
		return 2;
	}
	if (options.mHelp) {
		fputs(HostUsage(), stdout);
		return 0;
	}
	if (options.mVersion) {
		printf("kova %s\n", KOVA_VERSION);
		return 0;
	}
	if (options.mGame.empty()) {
		fputs(HostUsage(), stderr);
		return 2;
	}
	return RunHost(options);
}

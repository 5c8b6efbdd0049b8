// KovaMain.cpp: kova [--headless] [--realtime] [--test] [--frames N] [--vsync on|off] [--timing] [--screenshot FILE] [GAME]
#include <host/app/KovaHost.h>
#include <cstdio>

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer cannot see the software GL driver's own synchronisation (the driver is not
// instrumented), so it reports the driver's worker threads racing with its own mutexes.
extern "C" const char* __tsan_default_suppressions() {
	return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n";
}
#endif

int main(int argc, char** argv) {
	KovaHostOptions options;
	std::string error;
	if (!ParseHostOptions(argc, argv, options, error)) {
		fprintf(stderr, "kova: %s\nusage: kova [--headless] [--realtime] [--test] [--frames N] [--vsync on|off] [--timing] [--screenshot FILE] [GAME]\n", error.c_str());
		return 2;
	}
	return RunHost(options);
}

// KovaMain.cpp: kova [--headless] [--realtime] [--test] [--frames N] [--screenshot FILE] [GAME]
#include <host/app/KovaHost.h>
#include <cstdio>

int main(int argc, char** argv) {
	KovaHostOptions options;
	std::string error;
	if (!ParseHostOptions(argc, argv, options, error)) {
		fprintf(stderr, "kova: %s\nusage: kova [--headless] [--realtime] [--test] [--frames N] [--screenshot FILE] [GAME]\n", error.c_str());
		return 2;
	}
	return RunHost(options);
}

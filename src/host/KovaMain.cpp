// KovaMain.cpp: kova [options] GAME (see HostUsage)
#include <host/app/KovaHost.h>
#include <host/web/KovaWebEnvironment.h>
#include <sim/loop/KOVAVersion.h>
#include <cstdio>

// Settles bad options, help, version and a missing game in that order, each with its own exit
// code, before the environment is prepared and RunHost's result becomes the process's.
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
	// Checked after help and version, so both work without a game.
	if (options.mGame.empty()) {
		fputs(HostUsage(), stderr);
		return 2;
	}
	KovaWebEnvironment::Prepare();  // before any thread starts
	return RunHost(options);
}

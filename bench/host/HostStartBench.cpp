// HostStartBench.cpp: starting a game: a new context with every class published, the
// host's start-up order (modules, audio, input, screen, platform classes and environment,
// the built-in Lua library), an empty main.lua, and the context removed again. The target
// is at most 20 ms per start; without a display the GL probe finds no context, as in
// headless runs before the first frame buffer.
#include <host/view/KovaView.h>
#include <aku/AKU.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static void BM_StartGameWithEmptyMain(benchmark::State& state) {
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	setenv("KOVA_NETWORK", "wifi", 0);  // the bench measures the engine, not the machine's routes
	char folder[] = "/tmp/kova_bench_XXXXXX";
	if (!mkdtemp(folder)) {
		state.SkipWithError("no temporary folder");
		return;
	}
	std::string main = std::string(folder) + "/main.lua";
	if (FILE* file = fopen(main.c_str(), "w")) fclose(file);

	KOVAAppInfo app;
	app.mResourceDirectory = folder;
	for (auto _ : state) {
		KovaView view(nullptr);
		view.KovaInit(app, KovaScreen());
		AKUChangeWorkingDirectory(folder);
		if (view.Run("main.lua") != 0) state.SkipWithError("main.lua did not run");
	}
	AKUShutdown();
	unlink(main.c_str());
	rmdir(folder);
	state.counters["target_ms"] = 20;
}
BENCHMARK(BM_StartGameWithEmptyMain)->Unit(benchmark::kMillisecond);

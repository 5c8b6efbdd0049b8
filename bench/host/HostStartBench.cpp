// HostStartBench.cpp: starting a game: a new context with every class published, the
// host's start-up order (modules, audio, input, screen, platform classes and environment,
// the built-in Lua library), an empty main.lua, and the context removed again. The target
// is at most 20 ms per start; without a display the GL probe finds no context, as in
// headless runs before the first frame buffer.
#include <host/view/KovaView.h>
#include <aku/AKU.h>
#include <benchmark/benchmark.h>
#include "../support/BenchGameFolder.h"
#include <cstdlib>

static void BM_StartGameWithEmptyMain(benchmark::State& state) {
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	setenv("KOVA_NETWORK", "wifi", 0);  // the bench measures the engine, not the machine's routes
	BenchGameFolder folder;
	if (!folder.IsMade()) {
		state.SkipWithError("no temporary folder");
		return;
	}

	KOVAAppInfo app;
	app.mResourceDirectory = folder.Path();
	for (auto _ : state) {
		KovaView view(nullptr);
		view.KovaInit(app, KovaScreen());
		AKUChangeWorkingDirectory(folder.Path().c_str());
		if (view.Run("main.lua") != 0) state.SkipWithError("main.lua did not run");
	}
	AKUShutdown();
	state.counters["target_ms"] = 20;
}
BENCHMARK(BM_StartGameWithEmptyMain)->Unit(benchmark::kMillisecond);

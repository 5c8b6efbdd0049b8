// HeapBench.cpp: a large buffer made, filled and freed, as a frame makes a movie picture, a
// frame grab or a decoded image and lets it go, under the engine's heap limits and under the
// fixed 1 MB mapping threshold they replaced. Both run in the same benchmark, in alternating
// rounds, so the ratio holds on a loaded machine; a third figure is a freed peak's resident
// memory, which must still go back.
#include <core/files/heap.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#if defined(__GLIBC__)
namespace {

/// The limits the engine set at start-up before: every block from 1 MB up mapped on its own.
void SetFixedThreshold() {
	mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
}

size_t ResidentBytes() {
	FILE* file = fopen("/proc/self/statm", "r");
	if (!file) return 0;
	unsigned long size = 0, resident = 0;
	int read = fscanf(file, "%lu %lu", &size, &resident);
	fclose(file);
	return read == 2 ? (size_t)resident * (size_t)sysconf(_SC_PAGESIZE) : 0;
}

/// Seconds for `uses` rounds of one buffer of `size` bytes made, filled and freed; the heap
/// starts with nothing free, as a process's first frames do.
double TimeUses(size_t size, int uses) {
	malloc_trim(0);
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < uses; ++i) {
		void* block = heap_malloc(size);
		memset(block, i, size);
		benchmark::DoNotOptimize(block);
		heap_free(block);
	}
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Argument: the buffer's size in KB. Counters: microseconds a use under each setting, and
// fixed_over_engine, the ratio (above 1: the engine's limits are cheaper).
static void BM_LargeBufferMadeFilledFreed(benchmark::State& state) {
	const size_t size = (size_t)state.range(0) * 1024;
	// The suite's smoke run (KOVA_BENCH_SMOKE, bench/CMakeLists.txt) makes two uses a setting:
	// the same calls, an eighth of the fresh pages, which a loaded machine took past the test's
	// time-out (2 GB of page faults an iteration, memory-bound, slowed by every other process).
	const char* smoke = getenv("KOVA_BENCH_SMOKE");
	const int uses = smoke && *smoke == '1' ? 2 : 16;
	double engine = 0.0, fixed = 0.0;
	int64_t rounds = 0;
	for (auto _ : state) {
		heap_set_limits();
		engine += TimeUses(size, uses);
		SetFixedThreshold();
		fixed += TimeUses(size, uses);
		++rounds;
	}
	heap_set_limits();
	const double count = (double)rounds * uses;
	state.counters["engine_us"] = engine / count * 1e6;
	state.counters["fixed_us"] = fixed / count * 1e6;
	state.counters["fixed_over_engine"] = engine > 0.0 ? fixed / engine : 0.0;
}
// 128 KB: a driver's client arrays; 2 and 4 MB: a movie picture, a 720p frame grab, a
// 1024 x 1024 image; 8 MB: a 1080p frame grab; 16 MB: a 2048 x 2048 image.
BENCHMARK(BM_LargeBufferMadeFilledFreed)->Arg(128)->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384)
    ->Unit(benchmark::kMillisecond);

// A loading peak under the engine's limits: eight 16 MB images made, filled and freed, then
// the frames' look. Counters: MB resident above the start at the peak and after it.
static void BM_FreedPeakGoesBack(benchmark::State& state) {
	heap_set_limits();
	const size_t image = 16 * 1024 * 1024;
	double peakMB = 0.0, afterMB = 0.0;
	for (auto _ : state) {
		malloc_trim(0);
		const size_t before = ResidentBytes();
		std::vector<void*> images;
		for (int i = 0; i < 8; ++i) {
			images.push_back(heap_malloc(image));
			memset(images.back(), 1, image);
		}
		const size_t peak = ResidentBytes();
		for (void* block : images) heap_free(block);
		heap_give_back_peak();
		const size_t after = ResidentBytes();
		peakMB = ((double)peak - (double)before) / (1024.0 * 1024.0);
		afterMB = ((double)after - (double)before) / (1024.0 * 1024.0);
	}
	state.counters["peak_MB"] = peakMB;
	state.counters["after_MB"] = afterMB;
}
BENCHMARK(BM_FreedPeakGoesBack)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// MotionBench.cpp: the simulation's share of moving sprites. N transforms (the part of a
// prop the simulation owns) are moved each frame by a Lua loop calling setLoc, by one ease
// driver each, or not at all; one iteration is one frame update (AKUUpdate) with one fixed
// step. Counters: ns per transform in the median frame and heap allocations per frame in
// steady state.
#include "../support/AllocationCounter.h"
#include <aku/AKU.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAGlobals.h>
#include <core/tasks/USTimeSource.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// A clock that moves one 60 Hz frame per call, so each frame runs one simulation step.
class FrameClock : public USTimeSource {
	double mNow = 0.0;

public:
	double GetSeconds() override { return mNow; }
	void Sleep(double) override {}
	void NextFrame() { mNow += 1.0 / 60.0; }
};

enum Motion { SET_LOC = 0, EASE = 1, STATIC = 2 };

// The bunnymark's motion rule on plain transforms.
const char* kScene = R"(
local n, motion = ...
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)
math.randomseed(42)
local maxX, maxY = 288, 208
local items, X, Y, VX, VY = {}, {}, {}, {}, {}
for i = 1, n do
	local t = KOVATransform.new()
	X[i], Y[i] = math.random() * maxX, math.random() * maxY
	VX[i], VY[i] = math.random() * 10, math.random() * 10 - 5
	t:setLoc(X[i], Y[i])
	items[i] = t
	if motion == 1 then
		t:moveLoc(VX[i] * 1000, VY[i] * 1000, 0, 1000, KOVAEaseType.LINEAR)
	end
end
if motion == 0 then
	local random = math.random
	local thread = KOVACoroutine.new()
	thread:run(function()
		while true do
			for i = 1, n do
				local vx, vy = VX[i], VY[i]
				local x, y = X[i] + vx, Y[i] + vy
				vy = vy + 0.5
				if x > maxX then vx = -vx; x = maxX elseif x < 0 then vx = -vx; x = 0 end
				if y > maxY then
					vy = vy * -0.85; y = maxY
					if random() > 0.5 then vy = vy - random() * 6 end
				elseif y < 0 then vy = 0; y = 0 end
				X[i], Y[i], VX[i], VY[i] = x, y, vx, vy
				items[i]:setLoc(x, y)
			end
			coroutine.yield()
		end
	end)
end
)";

/// Args: transforms, motion.
void BM_SimMotion(benchmark::State& state) {
	const int n = (int)state.range(0);
	const int motion = (int)state.range(1);
	FrameClock clock;
	USTimeSource::Install(&clock);
	AKUNewContext();
	KOVAGlobals::GetGlobal<KOVALogMgr>()->SetLogLevel(KOVALogMgr::LOG_ERROR);
	std::string chunk = std::string("local f = loadstring([==[") + kScene + "]==]) f(" + std::to_string(n) + ", " +
	                    std::to_string(motion) + ")";
	if (AKURunMemoryChunk(chunk.data(), (int)chunk.size()) != 0) {
		state.SkipWithError("scene script failed");
	} else {
		for (int i = 0; i < 3; ++i) {  // warm-up: first ticks and queue growth
			clock.NextFrame();
			AKUUpdate();
		}
		using Clock = std::chrono::steady_clock;
		std::vector<double> frames;
		uint64_t allocations = 0;
		for (auto _ : state) {
			clock.NextFrame();
			AllocationCounter::Start();
			Clock::time_point t0 = Clock::now();
			AKUUpdate();
			Clock::time_point t1 = Clock::now();
			allocations += AllocationCounter::Stop();
			frames.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
		}
		// The median frame: shared machines add long outliers.
		std::sort(frames.begin(), frames.end());
		double count = (double)frames.size();
		state.counters["ns_per_item"] = frames.empty() ? 0.0 : frames[frames.size() / 2] / n;
		state.counters["allocs_per_frame"] = count ? (double)allocations / count : 0.0;
	}
	AKUShutdown();
	USTimeSource::Install(nullptr);
	static const char* kMotion[] = {"setLoc", "ease", "static"};
	state.SetLabel(kMotion[motion]);
}

/// The Lua call path alone: one transform, setLoc called 1000 times from a Lua loop per
/// iteration (the node is queued once, so the rest is the binding and the store).
void BM_SetLocCall(benchmark::State& state) {
	AKUNewContext();
	const char* setup = R"(
		local t = KOVATransform.new()
		function callSetLoc(n) for i = 1, n do t:setLoc(i, i) end end
		function callEmpty(n) local f = KOVASim.getStep for i = 1, n do f(i, i) end end
	)";
	AKURunMemoryChunk(setup, (int)strlen(setup));
	const std::string call = state.range(0) ? "callSetLoc(1000)" : "callEmpty(1000)";
	for (auto _ : state) AKURunMemoryChunk(call.data(), (int)call.size());
	state.SetItemsProcessed(state.iterations() * 1000);
	state.SetLabel(state.range(0) ? "t:setLoc(x, y)" : "an engine function taking nothing");
	AKUShutdown();
}

} // namespace

BENCHMARK(BM_SetLocCall)->Arg(1)->Arg(0);
BENCHMARK(BM_SimMotion)
	->Args({20000, SET_LOC})
	->Args({20000, EASE})
	->Args({20000, STATIC})
	->Unit(benchmark::kMillisecond)
	->UseRealTime();

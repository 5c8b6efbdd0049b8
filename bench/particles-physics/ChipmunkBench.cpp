// ChipmunkBench.cpp: bodies stepped per millisecond by a script's Chipmunk space (an action
// with a Lua collision handler, the awake bodies' transform updates included) against the
// library stepping the same scene with a C handler, timed in the same run. The ratio
// counter is the engine's time over the library's; the target is 1.2 or less.
#include <aku/AKU.h>
#include <particles-physics/chipmunk/KOVACp.h>
#include <particles-physics/chipmunk/KOVACpSpace.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <algorithm>

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 15;
constexpr int kBodies = kColumns * kRows;
constexpr int kSteps = 240;
// The engine steps in single-precision seconds; the library gets the same step, and the
// collision values the space hands it, so both simulate exactly the same motion.
constexpr float kStep = 1.0f / 60.0f;

/// Ball i of the pile: a grid of circles above a walled floor, slightly staggered.
void BallPlace(int i, double& x, double& y) {
	x = -95.0 + (i % kColumns) * 10.0 + ((i / kColumns) % 2) * 2.0;
	y = 10.0 + (i / kColumns) * 10.0;
}

struct RawScene {
	cpSpace* mSpace;
	long mCalls = 0;

	static cpBool Count(cpArbiter*, cpSpace* space, cpDataPointer data) {
		++static_cast<RawScene*>(data)->mCalls;
		return cpTrue;
	}
	static void CountPost(cpArbiter* arbiter, cpSpace* space, cpDataPointer data) { Count(arbiter, space, data); }

	explicit RawScene(uint32_t mask) {
		mSpace = cpSpaceNew();
		cpSpaceSetGravity(mSpace, cpv(0, -100));
		KOVACp::ApplyToSpace(mSpace, kStep);
		cpBody* ground = cpSpaceGetStaticBody(mSpace);
		const double walls[3][4] = {{-110, 0, 110, 0}, {-110, 0, -110, 400}, {110, 0, 110, 400}};
		for (const auto& w : walls) {
			cpShape* s = cpSpaceAddShape(mSpace, cpSegmentShapeNew(ground, cpv(w[0], w[1]), cpv(w[2], w[3]), 1));
			cpShapeSetCollisionType(s, 1);
		}
		for (int i = 0; i < kBodies; ++i) {
			double x, y;
			BallPlace(i, x, y);
			cpBody* body = cpSpaceAddBody(mSpace, cpBodyNew(1, cpMomentForCircle(1, 0, 4, cpvzero)));
			cpBodySetPosition(body, cpv(x, y));
			cpShape* s = cpSpaceAddShape(mSpace, cpCircleShapeNew(body, 4, cpvzero));
			cpShapeSetCollisionType(s, 2);
		}
		cpCollisionHandler* handler = cpSpaceAddCollisionHandler(mSpace, 1, 2);
		if (mask & KOVACpSpace::BEGIN) handler->beginFunc = Count;
		if (mask & KOVACpSpace::PRE_SOLVE) handler->preSolveFunc = Count;
		if (mask & KOVACpSpace::POST_SOLVE) handler->postSolveFunc = CountPost;
		if (mask & KOVACpSpace::SEPARATE) handler->separateFunc = CountPost;
		handler->userData = this;
	}
	~RawScene() {
		std::vector<cpShape*> shapes;
		std::vector<cpBody*> bodies;
		cpSpaceEachShape(mSpace, [](cpShape* s, void* d) { static_cast<std::vector<cpShape*>*>(d)->push_back(s); }, &shapes);
		cpSpaceEachBody(mSpace, [](cpBody* b, void* d) { static_cast<std::vector<cpBody*>*>(d)->push_back(b); }, &bodies);
		for (cpShape* s : shapes) {
			cpSpaceRemoveShape(mSpace, s);
			cpShapeFree(s);
		}
		for (cpBody* b : bodies) {
			cpSpaceRemoveBody(mSpace, b);
			cpBodyFree(b);
		}
		cpSpaceFree(mSpace);
	}
	void Step() { cpSpaceStep(mSpace, kStep); }
};

/// The same scene built by a script, stepped by the action tree and node updates.
struct EngineScene {
	int mContext;

	explicit EngineScene(uint32_t mask) {
		mContext = AKUNewContext();
		std::string chunk = R"lua(
			calls = 0
			space = KOVACpSpace.new()
			space:setGravity(0, -100)
			local ground = space:getStaticBody()
			for _, w in ipairs{{-110, 0, 110, 0}, {-110, 0, -110, 400}, {110, 0, 110, 400}} do
				local s = ground:addSegment(w[1], w[2], w[3], w[4], 1)
				s:setType(1)
				space:insertPrim(s)
			end
			local moment = KOVACpShape.momentForCircle(1, 4)
			for i = 0, COUNT - 1 do
				local b = KOVACpBody.new(1, moment)
				b:setPos(-95 + (i % COLUMNS) * 10 + (math.floor(i / COLUMNS) % 2) * 2, 10 + math.floor(i / COLUMNS) * 10)
				space:insertPrim(b)
				local s = b:addCircle(4)
				s:setType(2)
				space:insertPrim(s)
			end
			space:setCollisionHandler(1, 2, MASK, function() calls = calls + 1 return true end)
			space:start()
		)lua";
		chunk = "local COUNT, COLUMNS, MASK = " + std::to_string(kBodies) + ", " + std::to_string(kColumns) + ", " +
		        std::to_string(mask) + "\n" + chunk;
		if (AKURunMemoryChunk(chunk.data(), (int)chunk.size()) != 0) std::fprintf(stderr, "scene script failed\n");
		KOVAActionMgr::Get().RunPasses(0.0f);  // the space's first tick starts it
	}
	~EngineScene() { AKUShutdown(); }

	long Calls() {
		lua_State* L = AKUGetMainLuaState();
		lua_getglobal(L, "calls");
		long calls = (long)lua_tonumber(L, -1);
		lua_pop(L, 1);
		return calls;
	}

	void Step() {
		KOVAActionMgr::Get().RunPasses(kStep);
		KOVANodeMgr::Get().RunQueue();
	}
};

double Seconds(std::chrono::steady_clock::time_point t0) {
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ChipmunkRaw(benchmark::State& state) {
	RawScene scene((uint32_t)state.range(0));
	for (auto _ : state) scene.Step();
	state.counters["bodies_per_ms"] = benchmark::Counter((double)kBodies * state.iterations() / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChipmunkRaw)->Arg(KOVACpSpace::BEGIN | KOVACpSpace::SEPARATE)->Arg(KOVACpSpace::ALL)->Unit(benchmark::kMicrosecond);

void BM_ChipmunkSpace(benchmark::State& state) {
	EngineScene scene((uint32_t)state.range(0));
	for (auto _ : state) scene.Step();
	state.counters["bodies_per_ms"] = benchmark::Counter((double)kBodies * state.iterations() / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChipmunkSpace)->Arg(KOVACpSpace::BEGIN | KOVACpSpace::SEPARATE)->Arg(KOVACpSpace::ALL)->Unit(benchmark::kMicrosecond);

/// Both from fresh scenes over the same steps, alternating; the best round of each counts.
void BM_ChipmunkSpaceOverRaw(benchmark::State& state) {
	double bestRaw = 1e30, bestEngine = 1e30;
	long rawCalls = 0, engineCalls = 0;
	for (auto _ : state) {
		state.PauseTiming();
		{
			RawScene raw((uint32_t)state.range(0));
			auto t0 = std::chrono::steady_clock::now();
			for (int i = 0; i < kSteps; ++i) raw.Step();
			bestRaw = std::min(bestRaw, Seconds(t0));
			rawCalls = raw.mCalls;
		}
		{
			EngineScene engine((uint32_t)state.range(0));
			auto t0 = std::chrono::steady_clock::now();
			for (int i = 0; i < kSteps; ++i) engine.Step();
			bestEngine = std::min(bestEngine, Seconds(t0));
			engineCalls = engine.Calls();
		}
		state.ResumeTiming();
	}
	state.counters["raw_bodies_per_ms"] = kBodies * kSteps / (bestRaw * 1000.0);
	state.counters["space_bodies_per_ms"] = kBodies * kSteps / (bestEngine * 1000.0);
	state.counters["ratio"] = bestEngine / bestRaw;
	// Equal counts show that both ran the same simulation.
	state.counters["raw_handler_calls"] = (double)rawCalls;
	state.counters["space_handler_calls"] = (double)engineCalls;
}
BENCHMARK(BM_ChipmunkSpaceOverRaw)->Arg(KOVACpSpace::BEGIN | KOVACpSpace::SEPARATE)->Arg(KOVACpSpace::ALL)->Iterations(12)->Unit(benchmark::kMillisecond);

} // namespace

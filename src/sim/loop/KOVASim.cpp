// KOVASim.cpp: the frame loop and simulation steps, pause and resume with their events,
// and the Lua class "KOVASim".
#include <sim/loop/KOVASim.h>
#include <sim/loop/KOVAVersion.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/math/USSaturate.h>
#include <core/tasks/USClock.h>
#include <core/tasks/USTimeSource.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/nodes/KOVANodeMgr.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

KOVASim::KOVASim() {
	RTTI_BEGIN(KOVASim)
		RTTI_EXTEND(KOVAGlobalEventSource)
	RTTI_END
	mLastDeviceTime = DeviceTime();
	mTaskSubscriber = new KOVATaskSubscriber();
	RetainHeldObject(mTaskSubscriber);
}

KOVASim::~KOVASim() {
	KOVATaskSubscriber* subscriber = mTaskSubscriber;
	mTaskSubscriber = nullptr;
	ReleaseHeldObject(subscriber);
}

void KOVASim::OnContextDestroyed() {
	RaiseFinalize();
}

//----------------------------------------------------------------//
// Helpers

double KOVASim::DeviceTime() const {
	return USTimeSource::Get().GetSeconds();
}

bool KOVASim::IsFrameTimingOn() const {
	return KOVAFrameHooks::GetFrameTiming();
}

void KOVASim::DrainInput() {
	if (KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>()) input->DrainEvents();
}

void KOVASim::DropPausedInput() {
	// Nothing drains the queue while paused: drop what was posted so it cannot grow
	// without bound (the sensors see none of it).
	if (KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>()) input->DiscardEvents();
}

void KOVASim::UpdateActions(double step) {
	if (KOVAActionMgr* actionMgr = KOVAActionMgr::GetPtr()) actionMgr->RunPasses((float)step);
}

void KOVASim::RunNodeQueue() {
	if (KOVANodeMgr* nodeMgr = KOVANodeMgr::GetPtr()) nodeMgr->RunQueue();
}

void KOVASim::RaiseEvent(uint32_t eventID) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (FetchListener(eventID, state)) state.ProtectedCall(0, 0);
}

void KOVASim::AddStepHook(StepHook func, void* data) {
	if (func) mStepHooks.push_back({func, data});
}

void KOVASim::RemoveStepHook(StepHook func, void* data) {
	for (size_t i = 0; i < mStepHooks.size(); ++i) {
		if (mStepHooks[i].mFunc == func && mStepHooks[i].mData == data) {
			mStepHooks.erase(mStepHooks.begin() + (long)i);
			return;
		}
	}
}

bool KOVASim::SetStep(double step) {
	if (!(step > 0.0) || !std::isfinite(step)) return false;
	if (step != mStep) {
		mStep = step;
		KOVAHostCallbacks* callbacks = KOVAHostCallbacks::Current();
		if (callbacks && callbacks->mSetSimStep) callbacks->mSetSimStep(step);
	}
	return true;
}

bool KOVASim::ReadProcessMemory(double& virtualBytes, double& residentBytes) {
	FILE* file = fopen("/proc/self/statm", "r");
	if (!file) return false;
	unsigned long long size = 0, resident = 0;
	int read = fscanf(file, "%llu %llu", &size, &resident);
	fclose(file);
	long pageSize = sysconf(_SC_PAGESIZE);
	if (read != 2 || pageSize <= 0) return false;
	virtualBytes = (double)size * (double)pageSize;
	residentBytes = (double)resident * (double)pageSize;
	return true;
}

//----------------------------------------------------------------//
// The loop

double KOVASim::SampleFrameRate() {
	double now = DeviceTime();
	double interval = now - mLastDeviceTime;
	mLastDeviceTime = now;
	if (interval > 0.0) {
		mFrameRateRing[mFrameRateIndex] = (float)(1.0 / interval);
		mFrameRateIndex = (mFrameRateIndex + 1) % FRAME_RATE_SAMPLES;
		float sum = 0.0f;
		for (float sample : mFrameRateRing) sum += sample;
		mFrameRate = sum / (float)FRAME_RATE_SAMPLES;
	}
	return interval;
}

double KOVASim::StepSim(double step, uint32_t count) {
	double t0 = DeviceTime();
	bool timing = IsFrameTimingOn();
	if (timing) {
		double now = DeviceTime();
		LogPrintf("StepSim %d %10.10f %10.10f\n", 0, now, now - t0);
	}

	for (uint32_t i = 0; i < count; ++i) {
		DrainInput();
		UpdateActions(step);
		RunNodeQueue();
		// Hooks may add or remove hooks: walk by index over the entries present now.
		size_t hookCount = mStepHooks.size();
		for (size_t h = 0; h < hookCount && h < mStepHooks.size(); ++h) {
			StepHookEntry entry = mStepHooks[h];
			entry.mFunc(entry.mData, step);
		}
		mSimTime += step;
	}

	double elapsed = DeviceTime() - t0;
	if (timing) LogPrintf("StepSim %d %10.10f %10.10f\n", 1, DeviceTime(), elapsed);
	return elapsed;
}

void KOVASim::RunFrame() {
	// The frame's cost in real time: the device clock may stand still within a frame (the
	// frame clock of deterministic runs), the monotonic clock never does.
	double costStart = USClock::GetSeconds();

	double dt = SampleFrameRate();

	if (KOVAFrameHooks* hooks = KOVAFrameHooks::Current()) hooks->Run(KOVAFrameHooks::BEFORE_STEPS);
	if (mTaskSubscriber) mTaskSubscriber->DeliverTasks();

	// Snap frame intervals within the timer error of a whole number of steps.
	if (mTimerError != 0.0) {
		double q = dt / mStep;
		double f = std::floor(q);
		double frac = q - f;
		if (frac <= mTimerError) {
			dt = mStep * f;
		} else if (frac >= 1.0 - mTimerError) {
			dt = mStep * (f + 1.0);
		}
	}

	mClock += dt;

	if (mLoopState == LOOP_PAUSED) {
		DropPausedInput();
		return;
	}

	double budget = mStep * mCpuBudget;

	if (mLoopFlags & SIM_LOOP_RESET_CLOCK) {
		mLoopFlags &= ~SIM_LOOP_RESET_CLOCK;
		mLoopState = LOOP_RESUMING;
	}
	if (mLoopState == LOOP_RESUMING) {
		mClock = mSimTime;
		mLoopState = LOOP_RUNNING;
		budget -= StepSim(0.0, 1);
	}

	// Lua callbacks inside the steps may change the flags: they are re-read after each call.
	double gap = mClock - mSimTime;

	if ((mLoopFlags & SIM_LOOP_LONG_DELAY) && gap > mStep * mLongDelayThreshold) {
		budget -= StepSim(mStep, 1);
		mClock = mSimTime;
		gap = 0.0;
	}

	if ((mLoopFlags & SIM_LOOP_ALLOW_BOOST) && gap > mStep * mBoostThreshold) {
		// One step as long as the whole backlog; no spin and no soak this frame.
		StepSim(gap, 1);
	} else {
		if ((mLoopFlags & SIM_LOOP_FORCE_STEP) || (gap >= mStep && budget > 0.0)) {
			budget -= StepSim(mStep, mStepMultiplier);
			gap -= mStep * mStepMultiplier;
		}
		// A multiplier of 0 would spin the whole budget away without advancing anything.
		while ((mLoopFlags & SIM_LOOP_ALLOW_SPIN) && mStepMultiplier > 0 && gap >= mStep && budget > 0.0) {
			budget -= StepSim(mStep, mStepMultiplier);
			gap -= mStep * mStepMultiplier;
		}
		if (mLoopFlags & SIM_LOOP_ALLOW_SOAK) {
			USTimeSource& clock = USTimeSource::Get();
			double start = clock.GetSeconds();
			while ((budget - mStep - (clock.GetSeconds() - start)) > 0.002) clock.Sleep(0.001);
		}
	}

	if ((mLoopFlags & SIM_LOOP_NO_DEFICIT) && (mClock - mSimTime) >= mStep) mClock = mSimTime;
	if ((mLoopFlags & SIM_LOOP_NO_SURPLUS) && mClock < mSimTime) mClock = mSimTime;

	if (KOVAFrameHooks* hooks = KOVAFrameHooks::Current()) hooks->Run(KOVAFrameHooks::AFTER_STEPS);

	mFrameTime = USClock::GetSeconds() - costStart;

	if (mGCStepsPerFrame >= 1) {
		if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) {
			if (runtime->IsOpen()) runtime->CollectGarbage(1, mGCStepsPerFrame);
		}
	}
}

void KOVASim::PauseLoop() {
	RaisePause();
	mLoopState = LOOP_PAUSED;
}

void KOVASim::ResumeLoop() {
	if (mLoopState != LOOP_PAUSED) return;
	RaiseResume();
	mLoopState = LOOP_RESUMING;
}

//----------------------------------------------------------------//
// --- Lua binding ---

void KOVASim::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_FINALIZE", (uint32_t)EVENT_FINALIZE);
	state.SetField(-1, "EVENT_PAUSE", (uint32_t)EVENT_PAUSE);
	state.SetField(-1, "EVENT_RESUME", (uint32_t)EVENT_RESUME);

	state.SetField(-1, "SIM_LOOP_FORCE_STEP", (uint32_t)SIM_LOOP_FORCE_STEP);
	state.SetField(-1, "SIM_LOOP_ALLOW_BOOST", (uint32_t)SIM_LOOP_ALLOW_BOOST);
	state.SetField(-1, "SIM_LOOP_ALLOW_SPIN", (uint32_t)SIM_LOOP_ALLOW_SPIN);
	state.SetField(-1, "SIM_LOOP_NO_DEFICIT", (uint32_t)SIM_LOOP_NO_DEFICIT);
	state.SetField(-1, "SIM_LOOP_NO_SURPLUS", (uint32_t)SIM_LOOP_NO_SURPLUS);
	state.SetField(-1, "SIM_LOOP_RESET_CLOCK", (uint32_t)SIM_LOOP_RESET_CLOCK);
	state.SetField(-1, "SIM_LOOP_ALLOW_SOAK", (uint32_t)SIM_LOOP_ALLOW_SOAK);

	state.SetField(-1, "LOOP_FLAGS_DEFAULT", (uint32_t)LOOP_FLAGS_DEFAULT);
	state.SetField(-1, "LOOP_FLAGS_FIXED", (uint32_t)LOOP_FLAGS_FIXED);
	state.SetField(-1, "LOOP_FLAGS_MULTISTEP", (uint32_t)LOOP_FLAGS_MULTISTEP);
	state.SetField(-1, "LOOP_FLAGS_SOAK", (uint32_t)LOOP_FLAGS_SOAK);

	state.SetField(-1, "DEFAULT_STEPS_PER_SECOND", (uint32_t)DEFAULT_STEPS_PER_SECOND);
	state.SetField(-1, "DEFAULT_BOOST_THRESHOLD", (uint32_t)DEFAULT_BOOST_THRESHOLD);
	state.SetField(-1, "DEFAULT_LONG_DELAY_THRESHOLD", (uint32_t)DEFAULT_LONG_DELAY_THRESHOLD);
	state.SetField(-1, "DEFAULT_CPU_BUDGET", (uint32_t)DEFAULT_CPU_BUDGET);
	state.SetField(-1, "DEFAULT_STEP_MULTIPLIER", (uint32_t)DEFAULT_STEP_MULTIPLIER);

	luaL_Reg regTable[] = {
		{"clearLoopFlags", _clearLoopFlags},
		{"crash", _crash},
		{"enableMeature", _enableMeature},
		{"enterFullscreenMode", _enterFullscreenMode},
		{"exitFullscreenMode", _exitFullscreenMode},
		{"forceGarbageCollection", _forceGarbageCollection},
		{"framesToTime", _framesToTime},
		{"getDeviceTime", _getDeviceTime},
		{"getElapsedFrames", _getElapsedFrames},
		{"getElapsedTime", _getElapsedTime},
		{"getGCStepsPerFrame", _getGCStepsPerFrame},
		{"getHistogram", _getHistogram},
		{"getLoopFlags", _getLoopFlags},
		{"getLuaObjectCount", _getLuaObjectCount},
		{"getMemoryUsage", _getMemoryUsage},
		{"getPerformance", _getPerformance},
		{"getRenderPerformance", _getRenderPerformance},
		{"getStep", _getStep},
		{"getTaskSubscriber", _getTaskSubscriber},
		{"getVersion", _getVersion},
		{"openWindow", _openWindow},
		{"pauseTimer", _pauseTimer},
		{"reportHistogram", _reportHistogram},
		{"reportLeaks", _reportLeaks},
		{"setBoostThreshold", _setBoostThreshold},
		{"setCpuBudget", _setCpuBudget},
		{"setGCStepsPerFrame", _setGCStepsPerFrame},
		{"setHistogramEnabled", _setHistogramEnabled},
		{"setInputEnabled", _setInputEnabled},
		{"setLeakTrackingEnabled", _setLeakTrackingEnabled},
		{"setListener", &KOVAGlobalEventSource::_setListener<KOVASim>},
		{"setLongDelayThreshold", _setLongDelayThreshold},
		{"setLoopFlags", _setLoopFlags},
		{"setLuaAllocLogEnabled", _setLuaAllocLogEnabled},
		{"setStep", _setStep},
		{"setStepMultiplier", _setStepMultiplier},
		{"setTimerError", _setTimerError},
		{"setTraceback", _setTraceback},
		{"timeToFrames", _timeToFrames},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVASim.clearLoopFlags([mask = 0xFFFFFFFF]) -> nil   (flags &= ~mask)
int KOVASim::_clearLoopFlags(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().ClearLoopFlags(state.GetUInt(1, 0xFFFFFFFF));
	return 0;
}

/// Lua: KOVASim.crash() -> does not return   (abnormal termination, nothing finalised)
int KOVASim::_crash(lua_State* L) {
	abort();
	return 0;
}

/// Lua: KOVASim.enableMeature([enable = false]) -> nil   (frame and step timing lines)
int KOVASim::_enableMeature(lua_State* L) {
	KOVALuaState state(L);
	KOVAFrameHooks::SetFrameTiming(state.GetBool(1, false));
	return 0;
}

/// Lua: KOVASim.enterFullscreenMode() -> nil
int KOVASim::_enterFullscreenMode(lua_State* L) {
	KOVAHostCallbacks* callbacks = KOVAHostCallbacks::Current();
	if (callbacks && callbacks->mEnterFullscreenMode) callbacks->mEnterFullscreenMode();
	return 0;
}

/// Lua: KOVASim.exitFullscreenMode() -> nil
int KOVASim::_exitFullscreenMode(lua_State* L) {
	KOVAHostCallbacks* callbacks = KOVAHostCallbacks::Current();
	if (callbacks && callbacks->mExitFullscreenMode) callbacks->mExitFullscreenMode();
	return 0;
}

/// Lua: KOVASim.forceGarbageCollection([rounds = 0, steps = 0]) -> nil
int KOVASim::_forceGarbageCollection(lua_State* L) {
	KOVALuaState state(L);
	int32_t rounds = state.GetInt(1, 0);
	int32_t steps = state.GetInt(2, 0);
	KOVASim::Get().RunNodeQueue();
	KOVALuaRuntime::Get().CollectGarbage(rounds, steps);
	return 0;
}

/// Lua: KOVASim.framesToTime(frames) -> seconds
int KOVASim::_framesToTime(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	state.PushDouble(state.GetDouble(1, 0.0) * KOVASim::Get().mStep);
	return 1;
}

/// Lua: KOVASim.getDeviceTime() -> seconds
int KOVASim::_getDeviceTime(lua_State* L) {
	lua_pushnumber(L, USTimeSource::Get().GetSeconds());
	return 1;
}

/// Lua: KOVASim.getElapsedFrames() -> simulation time / step
int KOVASim::_getElapsedFrames(lua_State* L) {
	KOVASim& sim = KOVASim::Get();
	lua_pushnumber(L, sim.mSimTime / sim.mStep);
	return 1;
}

/// Lua: KOVASim.getElapsedTime() -> seconds of simulation time
int KOVASim::_getElapsedTime(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mSimTime);
	return 1;
}

/// Lua: KOVASim.getGCStepsPerFrame() -> number
int KOVASim::_getGCStepsPerFrame(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mGCStepsPerFrame);
	return 1;
}

/// Lua: KOVASim.getHistogram() -> table   (class name -> live objects)
int KOVASim::_getHistogram(lua_State* L) {
	KOVALuaState state(L);
	int top = state.Top();
	KOVALuaRuntime::Get().PushClassHistogram(state);
	return state.Top() - top;
}

/// Lua: KOVASim.getLoopFlags() -> number
int KOVASim::_getLoopFlags(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mLoopFlags);
	return 1;
}

/// Lua: KOVASim.getLuaObjectCount() -> number
int KOVASim::_getLuaObjectCount(lua_State* L) {
	lua_pushnumber(L, KOVALuaRuntime::Get().GetObjectCount());
	return 1;
}

/// Lua: KOVASim.getMemoryUsage([unit]) -> table   ('K' or 'k': KB, 'M' or 'm': MB, else bytes)
int KOVASim::_getMemoryUsage(lua_State* L) {
	KOVALuaState state(L);
	float divisor = 1.0f;
	if (lua_type(L, 1) == LUA_TSTRING) {
		const char* unit = lua_tostring(L, 1);
		if (unit[0] == 'K' || unit[0] == 'k') divisor = 1024.0f;
		else if (unit[0] == 'M' || unit[0] == 'm') divisor = 1048576.0f;
	}

	KOVALuaRuntime& runtime = KOVALuaRuntime::Get();
	float lua = (float)runtime.MemoryCounter();
	float gcRemainder = (float)lua_gc(L, LUA_GCCOUNTB, 0);
	KOVAFrameHooks* hooks = KOVAFrameHooks::Current();
	float texture = hooks ? (float)hooks->Ask(KOVAFrameHooks::QUERY_TEXTURE_MEMORY) : 0.0f;

	lua_newtable(L);
	state.SetField(-1, "lua", lua / divisor);
	state.SetField(-1, "_luagc_count", gcRemainder / divisor);
	state.SetField(-1, "texture", texture / divisor);
	double virtualBytes = 0.0, residentBytes = 0.0;
	if (ReadProcessMemory(virtualBytes, residentBytes)) {
		state.SetField(-1, "_sys_vs", (float)virtualBytes / divisor);
		state.SetField(-1, "_sys_rss", (float)residentBytes / divisor);
	}
	state.SetField(-1, "total", (lua + texture) / divisor);
	return 1;
}

/// Lua: KOVASim.getPerformance() -> frames per second (mean of the last 30 samples)
int KOVASim::_getPerformance(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mFrameRate);
	return 1;
}

/// Lua: KOVASim.getRenderPerformance() -> renders per second
int KOVASim::_getRenderPerformance(lua_State* L) {
	KOVAFrameHooks* hooks = KOVAFrameHooks::Current();
	lua_pushnumber(L, hooks ? (float)hooks->Ask(KOVAFrameHooks::QUERY_RENDER_PERFORMANCE) : 0.0f);
	return 1;
}

/// Lua: KOVASim.getStep() -> seconds
int KOVASim::_getStep(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mStep);
	return 1;
}

/// Lua: KOVASim.getTaskSubscriber() -> KOVATaskSubscriber
int KOVASim::_getTaskSubscriber(lua_State* L) {
	KOVALuaState state(L);
	state.PushObject(KOVASim::Get().mTaskSubscriber);
	return 1;
}

/// Lua: KOVASim.getVersion() -> string
int KOVASim::_getVersion(lua_State* L) {
	lua_pushstring(L, KOVA_VERSION);
	return 1;
}

/// Lua: KOVASim.openWindow(title [, width = 320, height = 480]) -> nil   (the size in points;
/// the host refuses sizes it cannot give, with a log line, and nothing changes)
int KOVASim::_openWindow(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("SNN")
	KOVAHostCallbacks* callbacks = KOVAHostCallbacks::Current();
	if (!callbacks || !callbacks->mOpenWindow) return 0;
	const char* title = state.GetString(1, "");
	// Saturated rather than wrapped: a size past the integer range (or infinite) must reach
	// the host as one it refuses, never as a small one; NaN is no size either.
	int32_t width = lua_type(L, 2) == LUA_TNUMBER ? USSaturate<int32_t>(lua_tonumber(L, 2), 0) : 320;
	int32_t height = lua_type(L, 3) == LUA_TNUMBER ? USSaturate<int32_t>(lua_tonumber(L, 3), 0) : 480;
	if (KOVAFrameHooks* hooks = KOVAFrameHooks::Current()) hooks->SetBufferSize((uint32_t)width, (uint32_t)height);
	callbacks->mOpenWindow(title, width, height);
	return 0;
}

/// Lua: KOVASim.pauseTimer([pause = true]) -> nil
int KOVASim::_pauseTimer(lua_State* L) {
	KOVALuaState state(L);
	if (state.GetBool(1, true)) {
		KOVASim::Get().PauseLoop();
	} else {
		KOVASim::Get().ResumeLoop();
	}
	return 0;
}

/// Lua: KOVASim.reportHistogram() -> nil   (to the log file)
int KOVASim::_reportHistogram(lua_State* L) {
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	KOVALuaRuntime::Get().PrintClassHistogram(log ? log->GetFile() : nullptr);
	return 0;
}

/// Lua: KOVASim.reportLeaks([clear = false]) -> nil   (to the log file)
int KOVASim::_reportLeaks(lua_State* L) {
	KOVALuaState state(L);
	bool clear = state.GetBool(1, false);
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	KOVALuaRuntime& runtime = KOVALuaRuntime::Get();
	runtime.PrintLeakReport(log ? log->GetFile() : nullptr);
	if (clear) runtime.ClearCreationTraces();
	return 0;
}

/// Lua: KOVASim.setBoostThreshold([threshold = 3]) -> nil   (in steps)
int KOVASim::_setBoostThreshold(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetBoostThreshold(state.GetDouble(1, DEFAULT_BOOST_THRESHOLD));
	return 0;
}

/// Lua: KOVASim.setCpuBudget([budget = 2]) -> nil   (whole steps; fractions are dropped)
int KOVASim::_setCpuBudget(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetCpuBudget(state.GetUInt(1, (uint32_t)DEFAULT_CPU_BUDGET));
	return 0;
}

/// Lua: KOVASim.setGCStepsPerFrame([steps = 0]) -> nil   (0 or less: no per-frame collection)
int KOVASim::_setGCStepsPerFrame(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetGCStepsPerFrame(state.GetInt(1, 0));
	return 0;
}

/// Lua: KOVASim.setHistogramEnabled([enable = false]) -> nil
int KOVASim::_setHistogramEnabled(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaRuntime::Get().SetObjectTracking(state.GetBool(1, false));
	return 0;
}

/// Lua: KOVASim.setInputEnabled([enable = true]) -> nil
int KOVASim::_setInputEnabled(lua_State* L) {
	KOVALuaState state(L);
	KOVAInputMgr::Get().SetInputEnabled(state.GetBool(1, true));
	return 0;
}

/// Lua: KOVASim.setLeakTrackingEnabled([enable = false]) -> nil
int KOVASim::_setLeakTrackingEnabled(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaRuntime::Get().SetTraceTracking(state.GetBool(1, false));
	return 0;
}

/// Lua: KOVASim.setLongDelayThreshold([threshold = 10]) -> nil   (in steps)
int KOVASim::_setLongDelayThreshold(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetLongDelayThreshold(state.GetDouble(1, DEFAULT_LONG_DELAY_THRESHOLD));
	return 0;
}

/// Lua: KOVASim.setLoopFlags([flags = 0]) -> nil   (flags are added: flags |= mask)
int KOVASim::_setLoopFlags(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetLoopFlags(state.GetUInt(1, 0));
	return 0;
}

/// Lua: KOVASim.setLuaAllocLogEnabled([enable = false]) -> nil
int KOVASim::_setLuaAllocLogEnabled(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaRuntime::Get().SetAllocLogEnabled(state.GetBool(1, false));
	return 0;
}

/// Lua: KOVASim.setStep([step = 1/60]) -> nil   (seconds; a step that is not above 0 is refused)
int KOVASim::_setStep(lua_State* L) {
	KOVALuaState state(L);
	double step = state.GetDouble(1, 1.0 / DEFAULT_STEPS_PER_SECOND);
	if (!KOVASim::Get().SetStep(step)) {
		LogPrintf("KOVASim.setStep: the step must be a positive number of seconds (got %g); step unchanged\n", step);
	}
	return 0;
}

/// Lua: KOVASim.setStepMultiplier([multiplier = 1]) -> nil
int KOVASim::_setStepMultiplier(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetStepMultiplier(state.GetUInt(1, DEFAULT_STEP_MULTIPLIER));
	return 0;
}

/// Lua: KOVASim.setTimerError([error = 0]) -> nil   (fraction of a step)
int KOVASim::_setTimerError(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetTimerError(state.GetDouble(1, 0.0));
	return 0;
}

/// Lua: KOVASim.setTraceback(function) -> nil   (the runtime's custom traceback function)
int KOVASim::_setTraceback(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaRuntime::Get().CustomTracebackRef().AssignStrong(state, 1);
	return 0;
}

/// Lua: KOVASim.timeToFrames(seconds) -> frames
int KOVASim::_timeToFrames(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	state.PushDouble(state.GetDouble(1, 0.0) / KOVASim::Get().mStep);
	return 1;
}

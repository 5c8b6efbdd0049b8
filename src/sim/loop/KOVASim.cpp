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
			// Outside any Lua call: a finalizer's error here is the panic.
			if (runtime->IsOpen()) runtime->CollectGarbageOutsideLua(1, mGCStepsPerFrame);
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

/// Lua singleton: KOVASim
/// Area: Simulation
/// The simulation loop: it steps the game at a fixed step (1/60 second by default), catching up with real time under the loop flags' rules, and answers questions about time, memory, objects and the window.
/// Event: EVENT_FINALIZE(): the context is closing, still whole
/// Event: EVENT_PAUSE(): the loop was paused (pauseTimer)
/// Event: EVENT_RESUME(): the paused loop resumed; its clock restarts so the pause is not caught up
/// Constant: SIM_LOOP_FORCE_STEP: step at least once every frame, even when no step is due
/// Constant: SIM_LOOP_ALLOW_BOOST: when behind by more than the boost threshold, run one long step covering the whole backlog
/// Constant: SIM_LOOP_ALLOW_SPIN: run as many steps in a frame as are due, within the CPU budget
/// Constant: SIM_LOOP_NO_DEFICIT: forget a backlog of a step or more at the end of each frame
/// Constant: SIM_LOOP_NO_SURPLUS: never let the simulation run ahead of the clock
/// Constant: SIM_LOOP_RESET_CLOCK: restart the clock at the next frame (cleared once used)
/// Constant: SIM_LOOP_ALLOW_SOAK: spend the time left in the frame's budget waiting, to even out frames
/// Constant: LOOP_FLAGS_DEFAULT: the default flags: spin to catch up, one step after a long delay
/// Constant: LOOP_FLAGS_FIXED: exactly one step per frame (FORCE_STEP, NO_DEFICIT, NO_SURPLUS) when they are the only flags set (clearLoopFlags() first: the defaults would still spin)
/// Constant: LOOP_FLAGS_MULTISTEP: catch up with several steps per frame, never ahead (ALLOW_SPIN, NO_SURPLUS)
/// Constant: LOOP_FLAGS_SOAK: one step after a long delay, and soak the rest of the frame
/// Constant: DEFAULT_STEPS_PER_SECOND: the default step rate, 60
/// Constant: DEFAULT_BOOST_THRESHOLD: the default boost threshold, 3 steps
/// Constant: DEFAULT_LONG_DELAY_THRESHOLD: the default long-delay threshold, 10 steps
/// Constant: DEFAULT_CPU_BUDGET: the default CPU budget, 2 steps of stepping time per frame
/// Constant: DEFAULT_STEP_MULTIPLIER: the default steps per stepping call, 1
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

/// Lua: KOVASim.setListener(eventID: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called (with no arguments) when the simulation raises the event: EVENT_PAUSE, EVENT_RESUME or EVENT_FINALIZE; nil removes it. Works with a dot or a colon; a call without a number id changes nothing.
/// Param: eventID: EVENT_PAUSE, EVENT_RESUME or EVENT_FINALIZE
/// Param: listener: the function called with no arguments; nil or absent removes the listener

/// Lua: KOVASim.clearLoopFlags([mask: integer = 0xFFFFFFFF]) -> nil
/// Clears the loop flags in mask (all by default). Called with no argument before setLoopFlags, it makes the flags exactly those setLoopFlags names: KOVASim.clearLoopFlags() KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED).
/// Param: mask: the SIM_LOOP_ flags to clear, added together; absent clears them all
int KOVASim::_clearLoopFlags(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().ClearLoopFlags(state.GetUInt(1, 0xFFFFFFFF));
	return 0;
}

/// Lua: KOVASim.crash() -> nil
/// Ends the process at once, abnormally, finalising nothing: for testing crash handling.
int KOVASim::_crash(lua_State* L) {
	abort();
	return 0;
}

/// Lua: KOVASim.enableMeature([enable: boolean = false]) -> nil
/// Turns on log lines with the timing of each frame and step.
/// Param: enable: true to log each frame's and step's timing; false or absent turns it off
int KOVASim::_enableMeature(lua_State* L) {
	KOVALuaState state(L);
	KOVAFrameHooks::SetFrameTiming(state.GetBool(1, false));
	return 0;
}

/// Lua: KOVASim.enterFullscreenMode() -> nil
/// Asks the host to make the window full screen; nothing without a host that can.
int KOVASim::_enterFullscreenMode(lua_State* L) {
	KOVAHostCallbacks* callbacks = KOVAHostCallbacks::Current();
	if (callbacks && callbacks->mEnterFullscreenMode) callbacks->mEnterFullscreenMode();
	return 0;
}

/// Lua: KOVASim.exitFullscreenMode() -> nil
/// Asks the host to leave full screen; nothing without a host that can.
int KOVASim::_exitFullscreenMode(lua_State* L) {
	KOVAHostCallbacks* callbacks = KOVAHostCallbacks::Current();
	if (callbacks && callbacks->mExitFullscreenMode) callbacks->mExitFullscreenMode();
	return 0;
}

/// Lua: KOVASim.forceGarbageCollection([rounds: integer = 0], [steps: integer = 0]) -> nil
/// Runs the pending node updates, then collects Lua garbage: full collections (steps 0) or rounds of incremental steps, repeating while anything is freed (rounds 0: until nothing is).
/// Param: rounds: the most rounds of collection to run; absent or 0 repeats until nothing is freed
/// Param: steps: the incremental steps per round; absent or 0 runs a full collection each round
int KOVASim::_forceGarbageCollection(lua_State* L) {
	KOVALuaState state(L);
	int32_t rounds = state.GetInt(1, 0);
	int32_t steps = state.GetInt(2, 0);
	KOVASim::Get().RunNodeQueue();
	KOVALuaRuntime::Get().CollectGarbage(rounds, steps);
	return 0;
}

/// Lua: KOVASim.framesToTime(frames: number) -> seconds: number
/// Converts a number of steps to seconds at the current step.
/// Param: frames: the number of simulation steps, fractions allowed
/// Return: seconds: the time those steps take, in seconds
int KOVASim::_framesToTime(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	state.PushDouble(state.GetDouble(1, 0.0) * KOVASim::Get().mStep);
	return 1;
}

/// Lua: KOVASim.getDeviceTime() -> seconds: number
/// Returns the monotonic clock's time in seconds (real time, not simulation time).
/// Return: seconds: the monotonic clock's reading, in seconds of real time
int KOVASim::_getDeviceTime(lua_State* L) {
	lua_pushnumber(L, USTimeSource::Get().GetSeconds());
	return 1;
}

/// Lua: KOVASim.getElapsedFrames() -> frames: number
/// Returns the simulation time in steps.
/// Return: frames: the simulation time counted in steps (fractional after a step change)
int KOVASim::_getElapsedFrames(lua_State* L) {
	KOVASim& sim = KOVASim::Get();
	lua_pushnumber(L, sim.mSimTime / sim.mStep);
	return 1;
}

/// Lua: KOVASim.getElapsedTime() -> seconds: number
/// Returns the simulation time in seconds: the sum of every step run.
/// Return: seconds: the simulation time in seconds, the sum of every step run
int KOVASim::_getElapsedTime(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mSimTime);
	return 1;
}

/// Lua: KOVASim.getGCStepsPerFrame() -> steps: number
/// Returns the incremental garbage-collection steps run after each frame (100 by default).
/// Return: steps: the incremental collection steps run after each frame
int KOVASim::_getGCStepsPerFrame(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mGCStepsPerFrame);
	return 1;
}

/// Lua: KOVASim.getHistogram() -> histogram: table?
/// Returns a table of class name to the count of live objects; nil unless setHistogramEnabled(true) was called.
/// Return: histogram: class names mapped to their counts of live objects; nil while histogram tracking is off
int KOVASim::_getHistogram(lua_State* L) {
	KOVALuaState state(L);
	int top = state.Top();
	KOVALuaRuntime::Get().PushClassHistogram(state);
	return state.Top() - top;
}

/// Lua: KOVASim.getLoopFlags() -> flags: integer
/// Returns the loop flags (a sum of SIM_LOOP_ constants).
/// Return: flags: the loop flags in force, a sum of SIM_LOOP_ constants
int KOVASim::_getLoopFlags(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mLoopFlags);
	return 1;
}

/// Lua: KOVASim.getLuaObjectCount() -> count: integer
/// Returns the number of engine objects that live with a Lua side.
/// Return: count: the number of engine objects that have a Lua side
int KOVASim::_getLuaObjectCount(lua_State* L) {
	lua_pushnumber(L, KOVALuaRuntime::Get().GetObjectCount());
	return 1;
}

/// Lua: KOVASim.getMemoryUsage([unit: string]) -> usage: table
/// Returns a table with lua, texture and total memory (and _sys_vs, _sys_rss for the process where it can be read), in bytes, or in KB or MB when unit starts with "K" or "M" (or "k", "m").
/// lua is a counter of the Lua allocator's bytes that nothing fills (the state uses Lua's own allocator), so it is always 0, and total is the texture memory alone; collectgarbage("count") gives the Lua heap's size in kilobytes.
/// Param: unit: "K" for kilobytes or "M" for megabytes (first letter, either case); absent or other means bytes
/// Return: usage: a table with the fields lua, _luagc_count (the collector's count of bytes below a whole kilobyte), texture, total, and _sys_vs and _sys_rss where the process's sizes can be read, all in the unit asked for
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

/// Lua: KOVASim.getPerformance() -> fps: number
/// Returns the frame rate, the mean of the last 30 frames.
/// Return: fps: the frames per second, averaged over the last 30 frames
int KOVASim::_getPerformance(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mFrameRate);
	return 1;
}

/// Lua: KOVASim.getRenderPerformance() -> rps: number
/// Returns the renders per second (0 without a renderer).
/// Return: rps: the renders per second; 0 without a renderer
int KOVASim::_getRenderPerformance(lua_State* L) {
	KOVAFrameHooks* hooks = KOVAFrameHooks::Current();
	lua_pushnumber(L, hooks ? (float)hooks->Ask(KOVAFrameHooks::QUERY_RENDER_PERFORMANCE) : 0.0f);
	return 1;
}

/// Lua: KOVASim.getStep() -> seconds: number
/// Returns the length of a simulation step in seconds.
/// Return: seconds: the length of one simulation step, in seconds
int KOVASim::_getStep(lua_State* L) {
	lua_pushnumber(L, KOVASim::Get().mStep);
	return 1;
}

/// Lua: KOVASim.getTaskSubscriber() -> subscriber: KOVATaskSubscriber
/// Returns the task subscriber whose finished background tasks are delivered at the start of each frame.
/// Return: subscriber: the subscriber that delivers finished background tasks each frame
int KOVASim::_getTaskSubscriber(lua_State* L) {
	KOVALuaState state(L);
	state.PushObject(KOVASim::Get().mTaskSubscriber);
	return 1;
}

/// Lua: KOVASim.getVersion() -> version: string
/// Returns the engine's version string.
/// Return: version: the engine's version string
int KOVASim::_getVersion(lua_State* L) {
	lua_pushstring(L, KOVA_VERSION);
	return 1;
}

/// Lua: KOVASim.openWindow(title: string, width: number, height: number) -> nil
/// Opens the game's window with a title and a size in points, and sizes the frame buffer to match; a size the host cannot give (not finite, or outside 1 to 8,192 points a side) is refused with a log line and nothing changes, and a size asked for during full screen is the window's when full screen ends. Nothing happens without a host that opens windows. Wrong argument types log the parameter-type message.
/// Param: title: the window's title
/// Param: width: the window's width in points, from 1 to 8,192
/// Param: height: the window's height in points, from 1 to 8,192
int KOVASim::_openWindow(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("SNN")
	KOVAHostCallbacks* callbacks = KOVAHostCallbacks::Current();
	if (!callbacks || !callbacks->mOpenWindow) return 0;
	const char* title = state.GetString(1, "");
	double askedWidth = lua_tonumber(L, 2);
	double askedHeight = lua_tonumber(L, 3);
	// The view is sized before the host is asked; for that, saturated rather than wrapped (a
	// size past the integer range must never become a small one, and NaN is no size). The
	// host gets the size as asked, checks it and reports a refusal with the asked values.
	int32_t width = USSaturate<int32_t>(askedWidth, 0);
	int32_t height = USSaturate<int32_t>(askedHeight, 0);
	if (KOVAFrameHooks* hooks = KOVAFrameHooks::Current()) hooks->SetBufferSize((uint32_t)width, (uint32_t)height);
	callbacks->mOpenWindow(title, askedWidth, askedHeight);
	return 0;
}

/// Lua: KOVASim.pauseTimer([pause: boolean = true]) -> nil
/// Pauses the simulation loop, raising EVENT_PAUSE; false resumes a paused loop, raising EVENT_RESUME, without catching up the pause.
/// Param: pause: true or absent pauses the loop, false resumes it
int KOVASim::_pauseTimer(lua_State* L) {
	KOVALuaState state(L);
	if (state.GetBool(1, true)) {
		KOVASim::Get().PauseLoop();
	} else {
		KOVASim::Get().ResumeLoop();
	}
	return 0;
}

/// Lua: KOVASim.reportHistogram() -> nil
/// Writes the live object counts by class to the log (with histogram tracking on).
int KOVASim::_reportHistogram(lua_State* L) {
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	KOVALuaRuntime::Get().PrintClassHistogram(log ? log->GetFile() : nullptr);
	return 0;
}

/// Lua: KOVASim.reportLeaks([clear: boolean = false]) -> nil
/// Writes the live objects with where each was made to the log (with leak tracking on); clear forgets the traces reported.
/// Param: clear: true to forget the traces once reported; false or absent keeps them
int KOVASim::_reportLeaks(lua_State* L) {
	KOVALuaState state(L);
	bool clear = state.GetBool(1, false);
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	KOVALuaRuntime& runtime = KOVALuaRuntime::Get();
	runtime.PrintLeakReport(log ? log->GetFile() : nullptr);
	if (clear) runtime.ClearCreationTraces();
	return 0;
}

/// Lua: KOVASim.setBoostThreshold([threshold: number = KOVASim.DEFAULT_BOOST_THRESHOLD]) -> nil
/// Sets the backlog, in steps, past which SIM_LOOP_ALLOW_BOOST runs one long step.
/// Param: threshold: the backlog in steps past which one long step is run; absent means 3
int KOVASim::_setBoostThreshold(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetBoostThreshold(state.GetDouble(1, DEFAULT_BOOST_THRESHOLD));
	return 0;
}

/// Lua: KOVASim.setCpuBudget([budget: integer = KOVASim.DEFAULT_CPU_BUDGET]) -> nil
/// Sets how much stepping a frame may do, in whole steps' worth of time (fractions are dropped).
/// Param: budget: the stepping time a frame may use, in whole steps; absent means 2
int KOVASim::_setCpuBudget(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetCpuBudget(state.GetUInt(1, (uint32_t)DEFAULT_CPU_BUDGET));
	return 0;
}

/// Lua: KOVASim.setGCStepsPerFrame([steps: integer = 0]) -> nil
/// Sets the incremental garbage-collection steps run after each frame; 0 or less runs none.
/// Param: steps: the incremental collection steps after each frame; absent, 0 or less runs none
int KOVASim::_setGCStepsPerFrame(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetGCStepsPerFrame(state.GetInt(1, 0));
	return 0;
}

/// Lua: KOVASim.setHistogramEnabled([enable: boolean = false]) -> nil
/// Turns on counting live objects by class, for getHistogram and reportHistogram.
/// Param: enable: true to count live objects by class; false or absent turns it off
int KOVASim::_setHistogramEnabled(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaRuntime::Get().SetObjectTracking(state.GetBool(1, false));
	return 0;
}

/// Lua: KOVASim.setInputEnabled([enable: boolean = true]) -> nil
/// Turns input on or off: while off, the host's input events are dropped.
/// Param: enable: false to drop the host's input events; true or absent takes them
int KOVASim::_setInputEnabled(lua_State* L) {
	KOVALuaState state(L);
	KOVAInputMgr::Get().SetInputEnabled(state.GetBool(1, true));
	return 0;
}

/// Lua: KOVASim.setLeakTrackingEnabled([enable: boolean = false]) -> nil
/// Turns on recording where each object is made, for reportLeaks (slows object creation).
/// Param: enable: true to record where each object is made; false or absent turns it off
int KOVASim::_setLeakTrackingEnabled(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaRuntime::Get().SetTraceTracking(state.GetBool(1, false));
	return 0;
}

/// Lua: KOVASim.setLongDelayThreshold([threshold: number = KOVASim.DEFAULT_LONG_DELAY_THRESHOLD]) -> nil
/// Sets the gap, in steps, past which a frame counts as a long delay: one step is run and the rest of the gap dropped.
/// Param: threshold: the gap in steps past which a frame counts as a long delay; absent means 10
int KOVASim::_setLongDelayThreshold(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetLongDelayThreshold(state.GetDouble(1, DEFAULT_LONG_DELAY_THRESHOLD));
	return 0;
}

/// Lua: KOVASim.setLoopFlags([flags: integer = 0]) -> nil
/// Adds the flags given to the loop flags already set, the defaults (LOOP_FLAGS_DEFAULT) included: it replaces nothing. To have exactly the flags named, call clearLoopFlags() first: KOVASim.clearLoopFlags() KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED).
/// Param: flags: the SIM_LOOP_ flags to add to those already set, summed; absent adds none
int KOVASim::_setLoopFlags(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetLoopFlags(state.GetUInt(1, 0));
	return 0;
}

/// Lua: KOVASim.setLuaAllocLogEnabled([enable: boolean = false]) -> nil
/// Turns on logging of Lua memory allocations.
/// Param: enable: true to log Lua's memory allocations; false or absent turns it off
int KOVASim::_setLuaAllocLogEnabled(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaRuntime::Get().SetAllocLogEnabled(state.GetBool(1, false));
	return 0;
}

/// Lua: KOVASim.setStep([step: number = 1/60]) -> nil
/// Sets the length of a simulation step in seconds. A step that is not above 0 logs a line and leaves the step unchanged.
/// Param: step: the length of a step in seconds, above 0; absent means 1/60
int KOVASim::_setStep(lua_State* L) {
	KOVALuaState state(L);
	double step = state.GetDouble(1, 1.0 / DEFAULT_STEPS_PER_SECOND);
	if (!KOVASim::Get().SetStep(step)) {
		LogPrintf("KOVASim.setStep: the step must be a positive number of seconds (got %g); step unchanged\n", step);
	}
	return 0;
}

/// Lua: KOVASim.setStepMultiplier([multiplier: integer = 1]) -> nil
/// Sets how many steps each stepping call runs.
/// Param: multiplier: the steps run by each stepping call; absent means 1
int KOVASim::_setStepMultiplier(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetStepMultiplier(state.GetUInt(1, DEFAULT_STEP_MULTIPLIER));
	return 0;
}

/// Lua: KOVASim.setTimerError([error: number = 0]) -> nil
/// Sets a tolerance, as a fraction of a step: a frame's time within it of a whole number of steps is snapped to that number, smoothing clock jitter.
/// Param: error: the snapping tolerance, as a fraction of a step; absent or 0 snaps nothing
int KOVASim::_setTimerError(lua_State* L) {
	KOVALuaState state(L);
	KOVASim::Get().SetTimerError(state.GetDouble(1, 0.0));
	return 0;
}

/// Lua: KOVASim.setTraceback([traceback: fun(message: string)]) -> nil
/// Sets the function called with the message of a Lua error reported by the engine (a failing callback, for one), in place of printing the message; the stack trace is printed after it still. nil restores plain printing.
/// Param: traceback: the function called with an error's message; nil or absent restores plain printing
int KOVASim::_setTraceback(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaRuntime::Get().CustomTracebackRef().AssignStrong(state, 1);
	return 0;
}

/// Lua: KOVASim.timeToFrames(seconds: number) -> frames: number
/// Converts seconds to a number of steps at the current step.
/// Param: seconds: the time to convert, in seconds
/// Return: frames: the number of steps in that time, fractions kept
int KOVASim::_timeToFrames(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("N")
	state.PushDouble(state.GetDouble(1, 0.0) / KOVASim::Get().mStep);
	return 1;
}

// KOVASim.h: the simulation singleton: simulation time and the frame loop (loop flags,
// step size, CPU budget, thresholds, timer-error snapping, frame-rate ring, per-frame
// garbage collection), the task subscriber of the engine's asynchronous calls, and the Lua
// class "KOVASim" with its pause, resume and finalize events.
#pragma once
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/tasks/KOVATaskSubscriber.h>
#include <sim/nodes/KOVAGlobalEventSource.h>
#include <cstdint>
#include <vector>

class KOVASim : public KOVAGlobalClass<KOVASim, KOVAGlobalEventSource>, public KOVAContextWatcher {
public:
	/// Loop states.
	enum : uint32_t {
		LOOP_RUNNING = 0,
		LOOP_PAUSED = 1,
		LOOP_RESUMING = 2, ///< the next frame resets the clock to simulation time
	};

	/// Loop flags.
	enum : uint32_t {
		SIM_LOOP_FORCE_STEP = 1,
		SIM_LOOP_ALLOW_BOOST = 2,
		SIM_LOOP_ALLOW_SPIN = 4,
		SIM_LOOP_NO_DEFICIT = 8,
		SIM_LOOP_NO_SURPLUS = 16,
		SIM_LOOP_LONG_DELAY = 32,
		SIM_LOOP_RESET_CLOCK = 64,
		SIM_LOOP_ALLOW_SOAK = 128,

		LOOP_FLAGS_DEFAULT = SIM_LOOP_ALLOW_SPIN | SIM_LOOP_LONG_DELAY,
		LOOP_FLAGS_FIXED = SIM_LOOP_FORCE_STEP | SIM_LOOP_NO_DEFICIT | SIM_LOOP_NO_SURPLUS,
		LOOP_FLAGS_MULTISTEP = SIM_LOOP_ALLOW_SPIN | SIM_LOOP_NO_SURPLUS,
		LOOP_FLAGS_SOAK = SIM_LOOP_LONG_DELAY | SIM_LOOP_ALLOW_SOAK,
	};

	enum : uint32_t {
		EVENT_FINALIZE = 0,
		EVENT_PAUSE = 1,
		EVENT_RESUME = 2,
	};

	static constexpr uint32_t DEFAULT_STEPS_PER_SECOND = 60;
	static constexpr double DEFAULT_BOOST_THRESHOLD = 3.0;
	static constexpr double DEFAULT_LONG_DELAY_THRESHOLD = 10.0;
	static constexpr double DEFAULT_CPU_BUDGET = 2.0;
	static constexpr uint32_t DEFAULT_STEP_MULTIPLIER = 1;
	static constexpr int32_t DEFAULT_GC_STEPS_PER_FRAME = 100;
	static constexpr uint32_t FRAME_RATE_SAMPLES = 30;

	/// Extra work once per simulation step, after the action tree and the node update queue,
	/// with the step in seconds (instrumentation; tests give steps a cost through it).
	using StepHook = void (*)(void* data, double step);

private:
	uint32_t mLoopState = LOOP_RESUMING;
	double mStep = 1.0 / DEFAULT_STEPS_PER_SECOND;  ///< seconds; always > 0
	double mSimTime = 0.0;                          ///< seconds, advanced by every step
	double mClock = 0.0;                            ///< real time as the loop sees it, seconds
	double mLastDeviceTime;                         ///< device time of the last frame-rate sample
	float mFrameRate = 0.0f;                        ///< mean of the ring
	float mFrameRateRing[FRAME_RATE_SAMPLES] = {};  ///< 1 / interval samples
	uint32_t mFrameRateIndex = 0;
	KOVATaskSubscriber* mTaskSubscriber;            ///< held object
	uint32_t mLoopFlags = LOOP_FLAGS_DEFAULT;
	double mBoostThreshold = DEFAULT_BOOST_THRESHOLD;         ///< steps
	double mLongDelayThreshold = DEFAULT_LONG_DELAY_THRESHOLD; ///< steps
	double mCpuBudget = DEFAULT_CPU_BUDGET;                   ///< steps of stepping time per frame
	uint32_t mStepMultiplier = DEFAULT_STEP_MULTIPLIER;       ///< steps per regular stepping call
	double mTimerError = 0.0;                       ///< fraction of a step
	double mFrameTime = 1.0 / DEFAULT_STEPS_PER_SECOND; ///< real seconds (monotonic clock) the last frame update took
	int32_t mGCStepsPerFrame = DEFAULT_GC_STEPS_PER_FRAME;

	struct StepHookEntry {
		StepHook mFunc;
		void* mData;
	};
	std::vector<StepHookEntry> mStepHooks;

	double DeviceTime() const;
	bool IsFrameTimingOn() const;
	void DrainInput();
	void DropPausedInput();
	void UpdateActions(double step);
	void RunNodeQueue();
	void RaiseEvent(uint32_t eventID);

	//----------------------------------------------------------------//
	// Lua class functions (all called with a dot; the listener setter takes either form).
	static int _clearLoopFlags(lua_State* L);
	static int _crash(lua_State* L);
	static int _enableMeature(lua_State* L);
	static int _enterFullscreenMode(lua_State* L);
	static int _exitFullscreenMode(lua_State* L);
	static int _forceGarbageCollection(lua_State* L);
	static int _framesToTime(lua_State* L);
	static int _getDeviceTime(lua_State* L);
	static int _getElapsedFrames(lua_State* L);
	static int _getElapsedTime(lua_State* L);
	static int _getGCStepsPerFrame(lua_State* L);
	static int _getHistogram(lua_State* L);
	static int _getLoopFlags(lua_State* L);
	static int _getLuaObjectCount(lua_State* L);
	static int _getMemoryUsage(lua_State* L);
	static int _getPerformance(lua_State* L);
	static int _getRenderPerformance(lua_State* L);
	static int _getStep(lua_State* L);
	static int _getTaskSubscriber(lua_State* L);
	static int _getVersion(lua_State* L);
	static int _openWindow(lua_State* L);
	static int _pauseTimer(lua_State* L);
	static int _reportHistogram(lua_State* L);
	static int _reportLeaks(lua_State* L);
	static int _setBoostThreshold(lua_State* L);
	static int _setCpuBudget(lua_State* L);
	static int _setGCStepsPerFrame(lua_State* L);
	static int _setHistogramEnabled(lua_State* L);
	static int _setInputEnabled(lua_State* L);
	static int _setLeakTrackingEnabled(lua_State* L);
	static int _setLongDelayThreshold(lua_State* L);
	static int _setLoopFlags(lua_State* L);
	static int _setLuaAllocLogEnabled(lua_State* L);
	static int _setStep(lua_State* L);
	static int _setStepMultiplier(lua_State* L);
	static int _setTimerError(lua_State* L);
	static int _setTraceback(lua_State* L);
	static int _timeToFrames(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVASim)

	/// Creates the task subscriber and starts the asynchronous image loader.
	KOVASim();
	/// Stops the image loader and releases the subscriber.
	~KOVASim() override;

	/// Constants and every Lua function (all are class functions of the singleton).
	void FillClassTable(KOVALuaState& state) override;
	/// Raises EVENT_FINALIZE while the context is still whole.
	void OnContextDestroyed() override;

	//----------------------------------------------------------------//
	// The loop

	/// The frame update: once per host frame (AKUUpdate), main thread.
	void RunFrame();
	/// Runs count simulation steps of step seconds: each drains the input queue, updates the
	/// action tree, runs the node update queue and the step hooks, then advances simulation
	/// time. Returns the device time they took.
	double StepSim(double step, uint32_t count);
	/// Samples 1 / interval into the frame-rate ring (positive intervals only); returns the
	/// interval in seconds since the previous sample.
	double SampleFrameRate();
	/// Raises EVENT_PAUSE, then pauses (from any state).
	void PauseLoop();
	/// Only when paused: raises EVENT_RESUME and makes the next frame reset the clock.
	void ResumeLoop();
	void RaiseFinalize() { RaiseEvent(EVENT_FINALIZE); }
	void RaisePause() { RaiseEvent(EVENT_PAUSE); }
	void RaiseResume() { RaiseEvent(EVENT_RESUME); }

	/// Adds a hook run by every step, in order of addition.
	void AddStepHook(StepHook func, void* data);
	void RemoveStepHook(StepHook func, void* data);

	//----------------------------------------------------------------//
	// Settings and readings

	/// Refuses a step that is not a positive finite number (it divides everywhere) and
	/// returns false; otherwise stores it and, when it changed, tells the host.
	bool SetStep(double step);
	double GetStep() const { return mStep; }
	double GetSimTime() const { return mSimTime; }
	double GetClock() const { return mClock; }
	uint32_t GetLoopState() const { return mLoopState; }
	bool IsPaused() const { return mLoopState == LOOP_PAUSED; }
	uint32_t GetLoopFlags() const { return mLoopFlags; }
	/// Adds the flags (flags |= mask).
	void SetLoopFlags(uint32_t mask) { mLoopFlags |= mask; }
	void ClearLoopFlags(uint32_t mask) { mLoopFlags &= ~mask; }
	void SetBoostThreshold(double steps) { mBoostThreshold = steps; }
	void SetLongDelayThreshold(double steps) { mLongDelayThreshold = steps; }
	/// Whole steps of stepping time per frame.
	void SetCpuBudget(uint32_t steps) { mCpuBudget = (double)steps; }
	double GetCpuBudget() const { return mCpuBudget; }
	void SetStepMultiplier(uint32_t multiplier) { mStepMultiplier = multiplier; }
	void SetTimerError(double fraction) { mTimerError = fraction; }
	void SetGCStepsPerFrame(int32_t steps) { mGCStepsPerFrame = steps; }
	int32_t GetGCStepsPerFrame() const { return mGCStepsPerFrame; }
	float GetFrameRate() const { return mFrameRate; }
	const float* GetFrameRateRing() const { return mFrameRateRing; }
	double GetFrameTime() const { return mFrameTime; }
	KOVATaskSubscriber* GetTaskSubscriber() const { return mTaskSubscriber; }


	/// Virtual and resident size of this process in bytes from /proc/self/statm; false
	/// when it cannot be read.
	static bool ReadProcessMemory(double& virtualBytes, double& residentBytes);
};

// SimLoopTest.cpp: the simulation's frame update driven by a fake device clock and a fake
// step cost: loop flags, budget, thresholds, snapping, the frame-rate ring, pause and resume
// with their events, and what still happens while paused.
#include <support/FakeTimeSource.h>
#include <support/TestContext.h>
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/tasks/KOVATask.h>
#include <core/tasks/USClock.h>
#include <gfx/images/KOVAImage.h>
#include <services/http/KOVAUrlMgrCurl.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/loop/KOVASim.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

/// A context whose simulation runs on a fake clock; every step costs mStepCost device seconds.
struct SimRig : TestLua {
	FakeTimeSource mClock;  // installed before the context: the sim's construction time is fake too
	TestContext mContext;
	KOVASim* mSim;
	std::vector<double> mSteps;  // step lengths seen by the hook since the last Frame()
	double mStepCost = 0.0;
	std::function<void(double)> mOnStep;

	// The pump and the image loader belong to layers above the simulation: tests of the
	// frame hooks they install start the whole engine.
	explicit SimRig(TestSubsystems subsystems = TestSubsystems::CORE_SIM) : mContext(subsystems) {
		mSim = KOVAGlobals::GetGlobal<KOVASim>();
		mSim->SetGCStepsPerFrame(0);
		mSim->AddStepHook(&SimRig::OnStep, this);
	}

	static void OnStep(void* data, double step) {
		SimRig* self = static_cast<SimRig*>(data);
		self->mSteps.push_back(step);
		self->mClock.Advance(self->mStepCost);
		if (self->mOnStep) self->mOnStep(step);
	}

	/// One host frame dt device seconds after the previous one; the step lengths it ran.
	std::vector<double> Frame(double dt) {
		mSteps.clear();
		mClock.Advance(dt);
		mSim->RunFrame();
		return mSteps;
	}
	double Backlog() const { return (mSim->GetClock() - mSim->GetSimTime()) / mSim->GetStep(); }
};

std::vector<double> InSteps(const std::vector<double>& steps, double step) {
	std::vector<double> out;
	for (double s : steps) out.push_back(std::round(s / step * 1e6) / 1e6);
	return out;
}

} // namespace

TEST(SimLoopTest, FrameUpdateTable) {
	// Step 1/64 s keeps the arithmetic exact. Frame intervals, costs, steps and the
	// backlog (clock - simulation time) are in steps. The first frame (which only resets
	// the clock) has run before the flags are set.
	struct Case {
		const char* name;
		uint32_t flags;
		uint32_t multiplier;
		double timerError;
		double cost;
		std::vector<double> frames;
		std::vector<double> steps;
		double backlog;
		uint32_t sleeps;
	};
	const Case cases[] = {
		{"default: cheap steps spin through the backlog", 36, 1, 0.0, 0.0, {3.5}, {1, 1, 1}, 0.5, 0},
		{"spin stops once the budget is spent", 36, 1, 0.0, 0.6, {6.5}, {1, 1, 1, 1}, 2.5, 0},
		{"expensive steps: two calls use the budget", 36, 1, 0.0, 1.5, {6.5}, {1, 1}, 4.5, 0},
		{"long delay runs one step and drops the rest", 36, 1, 0.0, 0.0, {12}, {1}, 0.0, 0},
		{"a gap of exactly the long-delay threshold steps normally", 36, 1, 0.0, 0.0, {10}, std::vector<double>(10, 1.0), 0.0, 0},
		{"boost runs the whole gap as one step", 6, 1, 0.0, 0.0, {5}, {5}, 0.0, 0},
		{"a gap at the boost threshold is not boosted", 6, 1, 0.0, 0.0, {3}, {1, 1, 1}, 0.0, 0},
		{"boost skips soak", 130, 1, 0.0, 0.0, {5}, {5}, 0.0, 0},
		{"long delay comes before boost", 38, 1, 0.0, 0.0, {12}, {1}, 0.0, 0},
		{"no spin: one step per frame", 0, 1, 0.0, 0.0, {3, 0}, {1, 1}, 1.0, 0},
		{"force step runs without a backlog", 1, 1, 0.0, 0.0, {0}, {1}, -1.0, 0},
		{"fixed: forced step, surplus clamped", 25, 1, 0.0, 0.0, {0, 0}, {1, 1}, 0.0, 0},
		{"fixed: deficit dropped", 25, 1, 0.0, 0.0, {3}, {1}, 0.0, 0},
		{"multistep: multiplier 2, surplus clamped", 20, 2, 0.0, 0.0, {3.5}, {1, 1, 1, 1}, 0.0, 0},
		{"timer error snaps 0.95 steps up", 36, 1, 0.1, 0.0, {0.95}, {1}, 0.0, 0},
		{"timer error snaps 2.05 steps down", 36, 1, 0.1, 0.0, {2.05}, {1, 1}, 0.0, 0},
		{"timer error leaves 1.5 steps", 36, 1, 0.1, 0.0, {1.5}, {1}, 0.5, 0},
		{"multiplier 0 advances nothing and does not spin forever", 36, 0, 0.0, 0.0, {3}, {}, 3.0, 0},
		{"soak sleeps until 2 ms before the budget ends", 160, 1, 0.0, 0.0, {1}, {1}, 0.0, 14},
		{"soak counts the step's cost", 160, 1, 0.0, 0.25, {1}, {1}, 0.0, 10},
	};
	const double S = 1.0 / 64.0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		SimRig rig;
		ASSERT_TRUE(rig.mSim->SetStep(S));
		rig.Frame(0.0);
		rig.mSim->ClearLoopFlags(0xFFFFFFFF);
		rig.mSim->SetLoopFlags(c.flags);
		rig.mSim->SetStepMultiplier(c.multiplier);
		rig.mSim->SetTimerError(c.timerError);
		rig.mStepCost = c.cost * S;
		rig.mClock.mSleeps = 0;

		std::vector<double> steps;
		for (double dt : c.frames) {
			std::vector<double> frame = rig.Frame(dt * S);
			steps.insert(steps.end(), frame.begin(), frame.end());
		}
		EXPECT_EQ(InSteps(steps, S), c.steps);
		EXPECT_NEAR(rig.Backlog(), c.backlog, 1e-9);
		double total = 0.0;
		for (double s : steps) total += s;
		EXPECT_NEAR(rig.mSim->GetSimTime(), total, 1e-12);
		EXPECT_EQ(rig.mClock.mSleeps, c.sleeps);
	}
}

TEST(SimLoopTest, FirstFrameResetsTheClockAndRunsOneZeroStep) {
	{
		SimRig rig;
		EXPECT_EQ(rig.mSim->GetLoopState(), (uint32_t)KOVASim::LOOP_RESUMING);
		EXPECT_EQ(rig.Frame(0.5), std::vector<double>{0.0});
		EXPECT_EQ(rig.mSim->GetSimTime(), 0.0);
		EXPECT_EQ(rig.mSim->GetClock(), 0.0);
		EXPECT_EQ(rig.mSim->GetLoopState(), (uint32_t)KOVASim::LOOP_RUNNING);
	}
	{
		SimRig rig;
		rig.mSim->SetLoopFlags(KOVASim::SIM_LOOP_FORCE_STEP);
		std::vector<double> steps = rig.Frame(0.5);
		ASSERT_EQ(steps.size(), 2u);
		EXPECT_EQ(steps[0], 0.0);
		EXPECT_DOUBLE_EQ(steps[1], 1.0 / 60.0);
	}
}

TEST(SimLoopTest, DefaultFlagsAt60HzRunThreeStepsOfA50msFrame) {
	SimRig rig;
	rig.Frame(0.0);
	std::vector<double> steps = rig.Frame(0.05);
	EXPECT_EQ(steps.size(), 3u);
	EXPECT_GE(rig.Backlog(), 0.0);
	EXPECT_LT(rig.Backlog(), 1.0);
}

TEST(SimLoopTest, FlagsAreReReadAfterEveryStep) {
	SimRig rig;
	rig.Frame(0.0);
	KOVASim* sim = rig.mSim;
	rig.mOnStep = [sim](double) { sim->ClearLoopFlags(KOVASim::SIM_LOOP_ALLOW_SPIN); };
	EXPECT_EQ(rig.Frame(5.0 / 60.0).size(), 1u);
}

TEST(SimLoopTest, ResetClockFlagDropsTheBacklogOnceAndClearsItself) {
	SimRig rig;
	rig.Frame(0.0);
	rig.mSim->ClearLoopFlags(0xFFFFFFFF);  // no spin: a backlog builds up
	rig.Frame(4.0 / 60.0);
	EXPECT_NEAR(rig.Backlog(), 3.0, 1e-9);
	rig.mSim->SetLoopFlags(KOVASim::SIM_LOOP_RESET_CLOCK);
	EXPECT_EQ(rig.Frame(2.0 / 60.0), std::vector<double>{0.0});
	EXPECT_NEAR(rig.Backlog(), 0.0, 1e-12);
	EXPECT_EQ(rig.mSim->GetLoopFlags() & KOVASim::SIM_LOOP_RESET_CLOCK, 0u);
}

// From the report box that showed "sim:0.0ms" headless: the frame clock of deterministic runs
// stands still within a frame, so the update's cost is measured on the monotonic clock.
TEST(SimLoopTest, FrameTimeIsTheRealTimeOfTheUpdate) {
	SimRig rig;
	rig.Frame(0.0);
	rig.mStepCost = 0.0;  // the device clock does not move during the steps
	rig.mOnStep = [](double) {
		double until = USClock::GetSeconds() + 0.002;
		while (USClock::GetSeconds() < until) {}
	};
	rig.Frame(2.5 / 60.0);  // two steps
	EXPECT_GE(rig.mSim->GetFrameTime(), 0.004);
}

TEST(SimLoopTest, FrameRateRingAveragesThirtySamples) {
	SimRig rig;
	const double dt = 1.0 / 60.0;
	for (int i = 0; i < 4; ++i) rig.Frame(dt);
	EXPECT_NEAR(rig.mSim->GetFrameRate(), 4.0 * 60.0 / 30.0, 1e-3);  // unwritten slots count as 0
	rig.Frame(0.0);  // a zero interval is not sampled
	EXPECT_NEAR(rig.mSim->GetFrameRate(), 8.0, 1e-3);
	for (int i = 4; i < 30; ++i) rig.Frame(dt);
	EXPECT_NEAR(rig.mSim->GetFrameRate(), 60.0, 1e-3);
	for (int i = 0; i < 15; ++i) rig.Frame(1.0 / 30.0);  // the ring wraps: half old, half new
	EXPECT_NEAR(rig.mSim->GetFrameRate(), 45.0, 1e-3);
}

TEST(SimLoopTest, SetStepRefusesStepsThatCannotDivide) {
	// Static for the capture-free callback; set here for a repeated run.
	static int calls;
	static double last;
	calls = 0;
	last = 0.0;
	SimRig rig;
	KOVAHostCallbacks::Current()->mSetSimStep = [](double step) { ++calls; last = step; };
	const double bad[] = {0.0, -0.01, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
	for (double step : bad) {
		EXPECT_FALSE(rig.mSim->SetStep(step)) << step;
		EXPECT_DOUBLE_EQ(rig.mSim->GetStep(), 1.0 / 60.0);
	}
	EXPECT_TRUE(rig.mSim->SetStep(1.0 / 60.0));  // unchanged: the host is not told
	EXPECT_EQ(calls, 0);
	EXPECT_TRUE(rig.mSim->SetStep(0.02));
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(last, 0.02);
	KOVAHostCallbacks::Current()->mSetSimStep = nullptr;
	rig.Frame(0.0);
	EXPECT_EQ(rig.Frame(0.05).size(), 2u);  // the loop keeps working with the new step
}

TEST(SimLoopTest, PauseAndResumeRaiseTheirEventsAndTheResumeDropsThePausedTime) {
	SimRig rig;
	rig.Exec("pauses, resumes = 0, 0\n"
	        "KOVASim.setListener(KOVASim.EVENT_PAUSE, function() pauses = pauses + 1 end)\n"
	        "KOVASim:setListener(KOVASim.EVENT_RESUME, function() resumes = resumes + 1 end)\n");
	rig.Frame(0.0);
	rig.Frame(1.0 / 60.0);
	double simTime = rig.mSim->GetSimTime();

	AKUSetPaused(1);
	EXPECT_EQ(rig.Number("pauses"), 1);
	EXPECT_TRUE(rig.mSim->IsPaused());
	double clock = rig.mSim->GetClock();
	EXPECT_TRUE(rig.Frame(0.5).empty());
	EXPECT_TRUE(rig.Frame(0.5).empty());
	EXPECT_EQ(rig.mSim->GetSimTime(), simTime);
	EXPECT_NEAR(rig.mSim->GetClock(), clock + 1.0, 1e-9);  // the clock keeps moving while paused

	AKUSetPaused(1);  // a second pause raises the event again
	EXPECT_EQ(rig.Number("pauses"), 2);

	AKUSetPaused(0);
	EXPECT_EQ(rig.Number("resumes"), 1);
	EXPECT_EQ(rig.mSim->GetLoopState(), (uint32_t)KOVASim::LOOP_RESUMING);
	EXPECT_EQ(rig.Frame(1.0 / 60.0), std::vector<double>{0.0});  // no jump over the pause
	EXPECT_EQ(rig.mSim->GetSimTime(), simTime);
	EXPECT_NEAR(rig.Backlog(), 0.0, 1e-12);

	AKUSetPaused(0);  // resume while running: nothing, no event
	EXPECT_EQ(rig.Number("resumes"), 1);
	rig.Exec("KOVASim.pauseTimer(false)");
	EXPECT_EQ(rig.Number("resumes"), 1);
	rig.Exec("KOVASim.pauseTimer()");
	EXPECT_EQ(rig.Number("pauses"), 3);
	EXPECT_TRUE(rig.mSim->IsPaused());
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
}

namespace {

class CountedTask : public KOVATask {
public:
	int* mDelivered;
	explicit CountedTask(int* delivered) : mDelivered(delivered) {
		RTTI_BEGIN(CountedTask)
			RTTI_EXTEND(KOVATask)
		RTTI_END
	}
	void Run() override {}
	void Deliver() override { ++*mDelivered; }
};

} // namespace

TEST(SimLoopTest, PausedFramesStillPumpAndDeliverButDropPostedInput) {
	SimRig rig(TestSubsystems::ENGINE);
	KOVAUrlMgrCurl* urlMgr = KOVAGlobals::AffirmGlobal<KOVAUrlMgrCurl>();
	AKUNameInputConfiguration("iPhone");
	AKUAllocInputDevices(1);
	AKUNameInputDevice(0, "device");
	AKUAllocDeviceSensors(0, 4);
	AKUAddTouchSensor(0, 3, "touch");
	KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>();
	ASSERT_NE(input, nullptr);

	rig.Frame(0.0);
	AKUSetPaused(1);
	uint32_t pumped = urlMgr->GetPumpCount();

	int delivered = 0;
	CountedTask* task = new CountedTask(&delivered);
	task->AddRef();  // the reference a queue takes at enqueue
	rig.mSim->GetTaskSubscriber()->QueueForDelivery(*task);

	for (int i = 0; i < 100; ++i) AKUPostTouchEvent(0, 3, i % 16, true, 10.0f, 20.0f);
	EXPECT_GT(input->GetQueuedBytes(), 0u);

	EXPECT_TRUE(rig.Frame(1.0 / 60.0).empty());
	EXPECT_EQ(urlMgr->GetPumpCount(), pumped + 1);
	EXPECT_EQ(delivered, 1);
	// Nothing drains the queue while paused: posted input is dropped, not kept.
	EXPECT_EQ(input->GetQueuedBytes(), 0u);
}

TEST(SimLoopTest, StepsDrainTheInputQueue) {
	SimRig rig;
	AKUAllocInputDevices(1);
	AKUNameInputDevice(0, "device");
	AKUAllocDeviceSensors(0, 4);
	AKUAddTouchSensor(0, 3, "touch");
	KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>();
	rig.Frame(0.0);
	AKUPostTouchEvent(0, 3, 1, true, 1.0f, 2.0f);
	EXPECT_GT(input->GetQueuedBytes(), 0u);
	rig.Frame(1.0 / 60.0);
	EXPECT_EQ(input->GetQueuedBytes(), 0u);
}

TEST(SimLoopTest, EveryStepUpdatesTheActionTreeOnce) {
	SimRig rig;
	KOVAActionMgr* actionMgr = KOVAGlobals::AffirmGlobal<KOVAActionMgr>();
	actionMgr->GetRootAction();  // an empty tree still counts its updates
	uint32_t serial = actionMgr->GetUpdateSerial();
	rig.Frame(0.0);  // the zero-length step
	EXPECT_EQ(actionMgr->GetUpdateSerial(), serial + 1);
	EXPECT_EQ(rig.Frame(3.5 / 60.0).size(), 3u);
	EXPECT_EQ(actionMgr->GetUpdateSerial(), serial + 4);
	AKUSetPaused(1);
	rig.Frame(3.0 / 60.0);
	EXPECT_EQ(actionMgr->GetUpdateSerial(), serial + 4);
}

TEST(SimLoopTest, AListenerErrorIsReportedAndTheFrameGoesOn) {
	SimRig rig;
	rig.Exec("KOVASim.setListener(KOVASim.EVENT_PAUSE, function() error('listener fails') end)");
	uint32_t errors = AKUGetScriptErrorCount();
	testing::internal::CaptureStdout();
	AKUSetPaused(1);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("listener fails"), std::string::npos);
	EXPECT_EQ(AKUGetScriptErrorCount(), errors + 1);
	EXPECT_TRUE(rig.mSim->IsPaused());
	EXPECT_EQ(lua_gettop(rig.L()), 0);
}

namespace {
int sFinalized = 0;
int CountFinalize(lua_State*) {
	++sFinalized;
	return 0;
}
} // namespace

TEST(SimLoopTest, FinalizeReachesItsListenerWhileTheContextIsWhole) {
	sFinalized = 0;
	SimRig rig(TestSubsystems::ENGINE);
	lua_register(rig.L(), "countFinalize", CountFinalize);
	rig.Exec("KOVASim.setListener(KOVASim.EVENT_FINALIZE, function() assert(KOVASim.getStep() > 0) countFinalize() end)");
	EXPECT_TRUE(KOVAImage::IsAsyncLoaderRunning());
	AKURemoveContext(rig.mContext.Id());
	EXPECT_EQ(sFinalized, 1);
	EXPECT_FALSE(KOVAImage::IsAsyncLoaderRunning());
}

// ActionTest.cpp: the action tree walked in passes, with recording actions: first updates
// in extra passes, the tree changing under the walk, throttle, interval, pause, blocking,
// the pass cap and destruction without events.
#include "ActionTestRig.h"
#include <support/FakeTimeSource.h>
#include <core/registry/KOVAShortCuts.h>
#include <gtest/gtest.h>

#include <functional>

using Strings = std::vector<std::string>;

TEST(ActionTest, PlainActionWithoutChildrenFinishesAtItsFirstVisit) {
	ActionRig rig;
	KOVAAction* a = rig.MakePlain();
	a->StartUnderRoot();
	EXPECT_TRUE(a->IsAttached());
	EXPECT_TRUE(a->IsFinished());
	EXPECT_FALSE(a->IsRunning());
	rig.Step();
	EXPECT_FALSE(a->IsAttached());
}

TEST(ActionTest, FirstUpdateIsStepZeroThenThrottledSteps) {
	ActionRig rig;
	RecAction* p = rig.Make("P");
	RecAction* c = rig.Make("C");
	c->SetParentAction(p);
	p->StartUnderRoot();
	EXPECT_EQ(rig.Step(0.1f), (Strings{"P@0", "C@0"}));
	EXPECT_EQ(rig.StepOf("P"), 0.0f);
	EXPECT_EQ(rig.StepOf("C"), 0.0f);

	p->SetThrottle(0.5f);
	rig.Step(0.1f);
	EXPECT_FLOAT_EQ(rig.StepOf("P"), 0.05f);
	EXPECT_FLOAT_EQ(rig.StepOf("C"), 0.05f);
	c->SetThrottle(0.5f);
	rig.Step(0.1f);
	EXPECT_FLOAT_EQ(rig.StepOf("C"), 0.025f);
}

TEST(ActionTest, ActionStartedInsideATickRunsInAnExtraPassOfTheSameStep) {
	ActionRig rig;
	RecAction* a = rig.Make("A");
	RecAction* b = rig.Make("B");
	a->StartUnderRoot();
	rig.Step();
	a->mOnTick = [&](RecAction*) { if (!b->IsAttached()) b->StartUnderRoot(); };
	EXPECT_EQ(rig.Step(0.1f), (Strings{"A@0", "B@1"}));
	EXPECT_EQ(rig.StepOf("B"), 0.0f);
	// Nothing was started in pass 1, so the update ended there: A ticked once.
	EXPECT_EQ(rig.Step(0.1f), (Strings{"A@0", "B@0"}));
	EXPECT_FLOAT_EQ(rig.StepOf("B"), 0.1f);
	EXPECT_EQ(rig.mMgr->GetCurrentPass(), KOVAActionMgr::NO_PASS);
	EXPECT_EQ(rig.mMgr->GetCurrentAction(), nullptr);
}

TEST(ActionTest, TheTreeChangingUnderTheWalk) {
	// P has children A, B, C (all past their first update); A's tick changes the tree.
	struct Case {
		const char* mName;
		std::function<void(ActionRig&, RecAction* p, RecAction* a, RecAction* b, RecAction* c)> mChange;
		Strings mTicks;
	};
	const Case cases[] = {
		{"A detaches itself", [](ActionRig&, RecAction*, RecAction* a, RecAction*, RecAction*) { a->SetParentAction(nullptr); },
		 {"P@0", "A@0", "B@0", "C@0"}},
		{"A detaches the next sibling", [](ActionRig&, RecAction*, RecAction*, RecAction* b, RecAction*) { b->SetParentAction(nullptr); },
		 {"P@0", "A@0", "C@0"}},
		{"A detaches the last sibling", [](ActionRig&, RecAction*, RecAction*, RecAction*, RecAction* c) { c->SetParentAction(nullptr); },
		 {"P@0", "A@0", "B@0"}},
		{"A detaches every child of P", [](ActionRig&, RecAction* p, RecAction* a, RecAction* b, RecAction* c) {
			 a->SetParentAction(nullptr);
			 b->SetParentAction(nullptr);
			 c->SetParentAction(nullptr);
		 },
		 {"P@0", "A@0"}},
		// The root's walk has passed its last child (P): B waits for the next step.
		{"A moves the next sibling to the root", [](ActionRig& rig, RecAction*, RecAction*, RecAction* b, RecAction*) { b->SetParentAction(rig.Root()); },
		 {"P@0", "A@0", "C@0"}},
		{"A adds a new child to P", [](ActionRig& rig, RecAction* p, RecAction*, RecAction*, RecAction*) { rig.Make("D")->SetParentAction(p); },
		 {"P@0", "A@0", "B@0", "C@0", "D@1"}},
		{"A moves the next sibling behind C", [](ActionRig&, RecAction* p, RecAction*, RecAction* b, RecAction*) {
			 b->SetParentAction(nullptr);
			 b->SetParentAction(p);
		 },
		 {"P@0", "A@0", "C@0", "B@1"}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.mName);
		ActionRig rig;
		RecAction* p = rig.Make("P");
		RecAction* a = rig.Make("A");
		RecAction* b = rig.Make("B");
		RecAction* c = rig.Make("C");
		a->SetParentAction(p);
		b->SetParentAction(p);
		c->SetParentAction(p);
		p->StartUnderRoot();
		rig.Step();
		bool once = true;
		a->mOnTick = [&](RecAction*) {
			if (once) test.mChange(rig, p, a, b, c);
			once = false;
		};
		EXPECT_EQ(rig.Step(), test.mTicks);
	}
}

TEST(ActionTest, AnActionLetGoDuringItsOwnUpdateLivesUntilTheUpdateReturns) {
	// A is held by nothing but its parent: let go in its own tick, it is freed only once the
	// walk is done with it (a sanitizer build reports any touch of freed memory). P, held by
	// the root's Lua table as well, lives on until the collector takes it.
	struct Case {
		const char* mName;
		bool mDetachParent;
	};
	const Case cases[] = {{"A detaches itself", false}, {"A detaches P from the root, then itself", true}};
	for (bool shortCuts : {true, false}) {
		for (const Case& test : cases) {
			SCOPED_TRACE(std::string(test.mName) + (shortCuts ? "" : ", general walk"));
			KOVAShortCuts::Scope scope(shortCuts);
			ActionRig rig;
			RecAction* p = new RecAction();
			p->mName = "P";
			p->mLog = &rig.mLog;
			RecAction* a = new RecAction();
			a->mName = "A";
			a->mLog = &rig.mLog;
			a->SetParentAction(p);
			p->StartUnderRoot();
			rig.Step();
			KOVAWeakPtr<KOVAAction> weakA(a);
			a->mOnTick = [&](RecAction* self) {
				if (test.mDetachParent) p->SetParentAction(nullptr);
				self->SetParentAction(nullptr);
				// Still alive here: the tick goes on.
				EXPECT_EQ(weakA.Get(), self);
			};
			EXPECT_EQ(rig.Step(), (Strings{"P@0", "A@0"}));
			EXPECT_EQ(weakA.Get(), nullptr);
			EXPECT_EQ(p->IsAttached(), !test.mDetachParent);
		}
	}
}

TEST(ActionTest, PausedActionKeepsItsPlaceAndItsSubtreeWaits) {
	ActionRig rig;
	RecAction* p = rig.Make("P");
	RecAction* c = rig.Make("C");
	c->SetParentAction(p);
	p->SetPaused(true);
	p->StartUnderRoot();  // start clears the pause flag
	rig.Step();
	p->SetPaused(true);
	EXPECT_EQ(rig.Step(), Strings{});
	EXPECT_EQ(p->GetParentAction(), rig.Root());

	// A paused action attached fresh loses its new mark at its first visit.
	RecAction* n = rig.Make("N");
	n->SetPaused(true);
	n->SetParentAction(rig.Root());
	EXPECT_TRUE(n->IsNew());
	rig.Step();
	EXPECT_FALSE(n->IsNew());
	n->SetPaused(false);
	p->SetPaused(false);
	EXPECT_EQ(rig.Step(0.25f), (Strings{"P@0", "C@0", "N@0"}));
	EXPECT_FLOAT_EQ(rig.StepOf("N"), 0.25f);
}

TEST(ActionTest, ActionAttachedUnderAPausedParentDuringAnUpdateRunsOnceThePauseEnds) {
	// Its claimed pass belongs to an update that never reached it: the first pass of a
	// later update must not skip it.
	ActionRig rig;
	RecAction* a = rig.Make("A");
	RecAction* p = rig.Make("P");
	RecAction* c = rig.Make("C");
	a->StartUnderRoot();
	p->StartUnderRoot();
	rig.Step();
	p->SetPaused(true);
	a->mOnTick = [&](RecAction*) { if (!c->IsAttached()) c->SetParentAction(p); };
	EXPECT_EQ(rig.Step(), Strings{"A@0"});
	p->SetPaused(false);
	EXPECT_EQ(rig.Step(), (Strings{"A@0", "P@0", "C@0"}));
}

TEST(ActionTest, IntervalRunsOnSimulationTimeWithTheElapsedTimeAsStep) {
	FakeTimeSource clock;
	ActionRig rig;
	KOVASim* sim = KOVASim::GetPtr();
	ASSERT_NE(sim, nullptr);
	RecAction* a = rig.Make("A");
	a->StartUnderRoot();
	sim->StepSim(10.0, 1);  // simulation time 10; A has had its first update
	ASSERT_DOUBLE_EQ(sim->GetSimTime(), 10.0);

	a->SetStepInterval(0.5);
	const double step = 1.0 / 60.0;
	std::vector<std::pair<double, float>> runs;  // simulation time, step
	a->mOnTick = [&](RecAction*) { runs.push_back({sim->GetSimTime(), rig.mLog.back().mStep}); };
	for (int i = 0; i < 70; ++i) sim->StepSim(step, 1);
	ASSERT_GE(runs.size(), 3u);
	EXPECT_DOUBLE_EQ(runs[0].first, 10.0);
	EXPECT_FLOAT_EQ(runs[0].second, 0.5f);
	for (size_t i = 1; i < runs.size(); ++i) {
		EXPECT_NEAR(runs[i].first - runs[i - 1].first, 0.5, step + 1e-9);
		EXPECT_NEAR(runs[i].second, runs[i].first - runs[i - 1].first, 1e-5);
	}

	// Off again at 0.000001 s or less.
	a->SetStepInterval(0.0000005);
	runs.clear();
	for (int i = 0; i < 3; ++i) sim->StepSim(step, 1);
	EXPECT_EQ(runs.size(), 3u);
}

TEST(ActionTest, BlockedActionWaitsUntilItsBlockerLeavesTheTree) {
	struct Case {
		const char* mName;
		bool mBlockerFirst;  // the blocker is visited before the waiting action
		Strings mFinishingStep;
		Strings mNextStep;
	};
	const Case cases[] = {
		{"blocker visited first: resumes in the same step", true, {"B@0", "W@0"}, {"W@0"}},
		{"blocker visited later: resumes in the next step", false, {"B@0"}, {"W@0"}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.mName);
		ActionRig rig;
		RecAction* w = rig.Make("W");
		RecAction* b = rig.Make("B");
		if (test.mBlockerFirst) b->StartUnderRoot();
		w->StartUnderRoot();
		if (!test.mBlockerFirst) b->StartUnderRoot();
		rig.Step();
		w->WaitOn(b);
		EXPECT_TRUE(w->HasBlocker());
		EXPECT_EQ(rig.Step(), Strings{"B@0"});
		b->mDone = true;
		EXPECT_EQ(rig.Step(0.1f), test.mFinishingStep);
		EXPECT_FALSE(w->HasBlocker());
		// Freed without notice: the waiting action is not new, its step is the real one.
		EXPECT_EQ(rig.Step(0.1f), test.mNextStep);
		EXPECT_FLOAT_EQ(rig.StepOf("W"), 0.1f);
	}
}

TEST(ActionTest, LeavingABlockerOnPurposeMakesTheActionNewAgain) {
	ActionRig rig;
	RecAction* w = rig.Make("W");
	RecAction* b = rig.Make("B");
	w->StartUnderRoot();
	b->StartUnderRoot();
	rig.Step();
	w->WaitOn(b);
	w->WaitOn(b);  // waiting again on the same blocker changes nothing
	w->ReleaseFromBlocker();
	EXPECT_TRUE(w->IsNew());
	rig.Step(0.1f);
	EXPECT_EQ(rig.StepOf("W"), 0.0f);

	// Detaching the waiting action also leaves its blocker; destroying a blocker frees its waiters.
	w->WaitOn(b);
	w->SetParentAction(nullptr);
	EXPECT_FALSE(w->HasBlocker());
	EXPECT_FALSE(b->HasBlocked());
	KOVAAction* shortLived = new KOVAAction();
	shortLived->AddRef();
	w->WaitOn(shortLived);
	shortLived->DropRef();
	EXPECT_FALSE(w->HasBlocker());
	// Nobody waits on itself.
	w->WaitOn(w);
	EXPECT_FALSE(w->HasBlocker());
}

TEST(ActionTest, StepEndsWhenActionsKeepRestartingEachOther) {
	// Mend: a stop hook (or EVENT_STOP listener) that restarts its action forever would keep
	// the step running. The step ends after the pass cap and reports it once.
	ActionRig rig;
	RecAction* a = rig.Make("A");
	a->mDone = true;
	bool restart = true;
	a->mOnStop = [&](RecAction* self) {
		if (restart) self->SetParentAction(rig.Root());
	};
	a->StartUnderRoot();
	testing::internal::CaptureStdout();
	Strings first = rig.Step();
	Strings second = rig.Step();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(first.size(), KOVAActionMgr::MAX_PASSES_PER_STEP);
	EXPECT_EQ(second.size(), KOVAActionMgr::MAX_PASSES_PER_STEP);
	size_t at = out.find("the step ended after");
	EXPECT_NE(at, std::string::npos) << out;
	EXPECT_EQ(out.find("the step ended after", at + 1), std::string::npos) << "reported once";

	// The action left waiting for its first update gets it in the next step's first pass.
	restart = false;
	EXPECT_EQ(rig.Step(), Strings{"A@0"});
	EXPECT_EQ(rig.StepOf("A"), 0.0f);
	EXPECT_FALSE(a->IsAttached());
}

TEST(ActionTest, AnActionCannotBeAttachedUnderItselfOrItsSubtree) {
	ActionRig rig;
	RecAction* p = rig.Make("P");
	RecAction* c = rig.Make("C");
	RecAction* g = rig.Make("G");
	c->SetParentAction(p);
	g->SetParentAction(c);
	p->SetParentAction(g);
	p->SetParentAction(p);
	EXPECT_EQ(p->GetParentAction(), nullptr);
	p->StartUnderRoot();
	EXPECT_EQ(rig.Step(), (Strings{"P@0", "C@0", "G@0"}));
}

TEST(ActionTest, HooksRunOnStartAndStopButNotOnMoves) {
	ActionRig rig;
	RecAction* a = rig.Make("A");
	RecAction* p = rig.Make("P");
	p->StartUnderRoot();
	a->StartUnderRoot();
	a->SetParentAction(p);
	EXPECT_EQ(a->mStops, 0u);
	a->Halt();
	EXPECT_EQ(a->mStops, 1u);
	a->Halt();
	EXPECT_EQ(a->mStops, 1u);
}

TEST(ActionTest, DestroyingAParentDetachesItsChildrenWithoutStopEvents) {
	ActionRig rig;
	KOVAAction* p = new KOVAAction();
	p->AddRef();
	RecAction* c = rig.Make("C");
	RecAction* d = rig.Make("D");
	c->SetParentAction(p);
	d->SetParentAction(p);
	p->DropRef();  // the last reference: the parent dies here
	EXPECT_FALSE(c->IsAttached());
	EXPECT_FALSE(d->IsAttached());
	EXPECT_EQ(c->mStops + d->mStops, 0u);
}

TEST(ActionTest, TheTickingActionIsCurrentOnlyDuringItsTick) {
	ActionRig rig;
	RecAction* a = rig.Make("A");
	RecAction* b = rig.Make("B");
	a->StartUnderRoot();
	b->StartUnderRoot();
	bool aCurrentDuringB = true;
	b->mOnTick = [&](RecAction*) { aCurrentDuringB = a->IsCurrent(); };
	rig.Step();
	EXPECT_TRUE(a->mWasCurrent);
	EXPECT_TRUE(b->mWasCurrent);
	EXPECT_FALSE(aCurrentDuringB);
	EXPECT_EQ(rig.mMgr->GetCurrentAction(), nullptr);
}

TEST(ActionTest, SlowTicksAreLoggedWhileProfiling) {
	FakeTimeSource clock;
	ActionRig rig;
	RecAction* a = rig.Make("A");
	a->StartUnderRoot();
	rig.Step();
	a->mOnTick = [&](RecAction*) { clock.Advance(0.006); };
	testing::internal::CaptureStdout();
	rig.Step();  // profiling off: nothing
	rig.mMgr->SetProfilingEnabled(true);
	rig.Step(0.5f);
	a->mOnTick = [&](RecAction*) { clock.Advance(0.001); };
	rig.Step();  // fast: nothing
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("KOVAAction::Update("), std::string::npos) << out;
	EXPECT_NE(out.find(": KOVAAction [KOVAAction]) step 500.00 ms took 6.00 ms"), std::string::npos) << out;
	EXPECT_EQ(out.find("KOVAAction::Update(", out.find("KOVAAction::Update(") + 1), std::string::npos);
}

TEST(ActionTest, RootCanBeReplacedAndIsRecreatedOnDemand) {
	ActionRig rig;
	KOVAAction* first = rig.Root();
	RecAction* a = rig.Make("A");
	rig.mMgr->SetRootAction(a);
	EXPECT_EQ(rig.Root(), a);
	EXPECT_EQ(rig.Step(), Strings{"A@0"});
	rig.mMgr->SetRootAction(nullptr);
	EXPECT_EQ(rig.Step(), Strings{});
	KOVAAction* fresh = rig.Root();
	EXPECT_NE(fresh, a);
	(void)first;
}

// TransformTestRig.h: a context whose simulation runs fixed steps of 0.25 s on a fake
// clock, with helpers to make native transforms, run Lua and read numbers back.
#pragma once
#include <support/FakeTimeSource.h>
#include <support/TestContext.h>
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <sim/loop/KOVASim.h>
#include <sim/animation/KOVATransform.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <cstring>
#include <string>
#include <vector>

struct TransformRig : TestLua {
	static constexpr double STEP = 0.25;

	FakeTimeSource mClock;  // installed before the context
	TestContext mContext;
	KOVASim* mSim;
	std::vector<KOVALuaObject*> mHeld;

	explicit TransformRig(TestSubsystems subsystems = TestSubsystems::CORE_SIM) : mContext(subsystems) {
		mSim = KOVAGlobals::GetGlobal<KOVASim>();
		mSim->SetGCStepsPerFrame(0);
		mSim->SetStep(STEP);
		mSim->RunFrame();  // the first frame only resets the clock
		mSim->ClearLoopFlags(0xFFFFFFFF);
		mSim->SetLoopFlags(KOVASim::LOOP_FLAGS_FIXED);
	}
	~TransformRig() {
		for (KOVALuaObject* o : mHeld) o->DropRef();
	}

	/// A native transform held by the rig.
	KOVATransform* Make() {
		KOVATransform* t = new KOVATransform();
		t->AddRef();
		mHeld.push_back(t);
		return t;
	}
	/// One host frame: exactly one simulation step of STEP seconds.
	void Frame() {
		mClock.Advance(STEP);
		mSim->RunFrame();
	}
	/// Runs the node update queue alone.
	static void Update() { KOVANodeMgr::Get().RunQueue(); }
};

/// Expects each of actual to be within tolerance of expected.
inline void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance = 1e-4) {
	ASSERT_EQ(actual.size(), expected.size());
	for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

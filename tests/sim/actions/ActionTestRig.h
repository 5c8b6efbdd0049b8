// ActionTestRig.h: a context with an action manager, and an action that records its ticks
// (name, step, pass) and runs a test's hook from inside its tick.
#pragma once
#include <support/TestContext.h>
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <sim/actions/KOVAAction.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/loop/KOVASim.h>

#include <functional>
#include <string>
#include <vector>

struct TickRecord {
	std::string mName;
	float mStep;
	uint32_t mPass;
};

class RecAction : public KOVAAction {
public:
	std::string mName;
	std::vector<TickRecord>* mLog = nullptr;
	std::function<void(RecAction*)> mOnTick;
	std::function<void(RecAction*)> mOnStop;
	bool mDone = false;       ///< IsFinished answer (a recording action never runs out of work by itself)
	uint32_t mStops = 0;      ///< OnStopped calls
	bool mWasCurrent = false;

	void Tick(float step) override {
		KOVAActionMgr* mgr = KOVAActionMgr::GetPtr();
		mWasCurrent = IsCurrent();
		if (mLog) mLog->push_back({mName, step, mgr ? mgr->GetCurrentPass() : 0});
		if (mOnTick) mOnTick(this);
	}
	bool IsFinished() override { return mDone; }
	void OnStopped() override {
		++mStops;
		KOVAAction::OnStopped();
		if (mOnStop) mOnStop(this);
	}
};

struct ActionRig : TestContext {
	KOVAActionMgr* mMgr;
	std::vector<TickRecord> mLog;
	std::vector<KOVAAction*> mHeld;

	ActionRig() : TestContext(TestSubsystems::CORE_SIM) {
		mMgr = KOVAActionMgr::GetPtr();
	}
	~ActionRig() {
		for (KOVAAction* a : mHeld) a->DropRef();
	}

	KOVAAction* Root() { return mMgr->GetRootAction(); }

	/// A recording action held by the rig (detached).
	RecAction* Make(const char* name) {
		RecAction* a = new RecAction();
		a->mName = name;
		a->mLog = &mLog;
		a->AddRef();
		mHeld.push_back(a);
		return a;
	}
	/// A plain action held by the rig.
	KOVAAction* MakePlain() {
		KOVAAction* a = new KOVAAction();
		a->AddRef();
		mHeld.push_back(a);
		return a;
	}

	/// One action update; returns the ticks it recorded as "name@pass" (and clears the log).
	std::vector<std::string> Step(float step = 1.0f / 60.0f) {
		mLog.clear();
		mMgr->RunPasses(step);
		std::vector<std::string> out;
		for (const TickRecord& t : mLog) out.push_back(t.mName + "@" + std::to_string(t.mPass));
		return out;
	}
	float StepOf(const std::string& name) const {
		for (const TickRecord& t : mLog) if (t.mName == name) return t.mStep;
		return -1.0f;
	}
};

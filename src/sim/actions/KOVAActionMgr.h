// KOVAActionMgr.h: the context's owner of the action tree. Once per simulation step it walks
// the tree from the root in one or more passes; an action started during a pass gets its
// first update in an extra pass of the same step.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <cstdint>

class KOVAAction;

class KOVAActionMgr : public KOVAGlobalClass<KOVAActionMgr, KOVALuaObject> {
public:
	/// The current pass outside an update.
	static constexpr uint32_t NO_PASS = 0xFFFFFFFF;
	/// A step ends after this many passes even when listeners keep starting actions; the
	/// actions still waiting for their first update get it in the next step.
	static constexpr uint32_t MAX_PASSES_PER_STEP = 100;
	/// Ticks that take this long (seconds) are logged while profiling is on.
	static constexpr double SLOW_TICK_SECONDS = 0.005;

private:
	uint32_t mCurrentPass = NO_PASS;
	uint32_t mPassLimit = 0;
	bool mProfilingEnabled = false;
	bool mThreadInfoEnabled = false;
	KOVAAction* mRoot = nullptr;           ///< held object
	KOVAAction* mCurrentAction = nullptr;  ///< the action whose Tick runs now
	uint32_t mUpdateSerial = 0;            ///< counts RunPassesOver calls
	bool mPassCapReported = false;

	static int _getRoot(lua_State* L);
	static int _setRoot(lua_State* L);
	static int _setProfilingEnabled(lua_State* L);
	static int _setThreadInfoEnabled(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAActionMgr)

	KOVAActionMgr();
	/// Releases the root.
	~KOVAActionMgr() override;
	void FillClassTable(KOVALuaState& state) override;

	/// The root, made on first use as a plain action and held.
	KOVAAction* GetRootAction();
	/// Holds root (null clears it; the next GetRootAction makes a fresh one) and releases
	/// the previous root.
	void SetRootAction(KOVAAction* root);
	/// The pass an action attached now gets its first update in; the update runs at least
	/// one more pass.
	uint32_t ClaimNextPass();
	/// The per-step update of the whole tree.
	void RunPasses(float step) { RunPassesOver(mRoot, step); }
	/// The same passes over top and its subtree alone (the test host steps its cases so
	/// while the simulation is paused). Nothing when called from inside a pass.
	void RunPassesOver(KOVAAction* top, float step);

	uint32_t GetCurrentPass() const { return mCurrentPass; }
	uint32_t GetUpdateSerial() const { return mUpdateSerial; }
	KOVAAction* GetCurrentAction() const { return mCurrentAction; }
	/// Returns the previous current action, for the caller to restore.
	KOVAAction* SetCurrentAction(KOVAAction* action) {
		KOVAAction* previous = mCurrentAction;
		mCurrentAction = action;
		return previous;
	}
	void SetProfilingEnabled(bool enabled) { mProfilingEnabled = enabled; }
	bool IsProfilingEnabled() const { return mProfilingEnabled; }
	void SetThreadInfoEnabled(bool enabled) { mThreadInfoEnabled = enabled; }
	bool IsThreadInfoEnabled() const { return mThreadInfoEnabled; }
};

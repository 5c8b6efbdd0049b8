// KOVAActionMgr.cpp: the per-step update of the action tree in passes, and the manager's
// Lua class functions.
#include <sim/actions/KOVAActionMgr.h>
#include <sim/actions/KOVAAction.h>
#include <core/lua/KOVABinding.h>

KOVAActionMgr::KOVAActionMgr() {
	RTTI_BEGIN(KOVAActionMgr)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAActionMgr::~KOVAActionMgr() {
	KOVAAction* root = mRoot;
	mRoot = nullptr;
	mCurrentAction = nullptr;
	ReleaseHeldObject(root);
}

KOVAAction* KOVAActionMgr::GetRootAction() {
	if (!mRoot) {
		mRoot = new KOVAAction();
		RetainHeldObject(mRoot);
	}
	return mRoot;
}

void KOVAActionMgr::SetRootAction(KOVAAction* root) {
	if (root == mRoot) return;
	KOVAAction* previous = mRoot;
	RetainHeldObject(root);
	mRoot = root;
	ReleaseHeldObject(previous);
}

uint32_t KOVAActionMgr::ClaimNextPass() {
	mPassLimit = mCurrentPass + 2;
	return mCurrentPass + 1;
}

void KOVAActionMgr::RunPassesOver(KOVAAction* top, float step) {
	// A second update from inside the first (a listener reaching the simulation step)
	// would reuse the cursors of the walk in progress.
	if (mCurrentPass != NO_PASS) return;
	KOVAAction* root = top;
	if (!root) return;

	++mUpdateSerial;
	mPassLimit = mCurrentPass + 2;
	root->AddRef();
	uint32_t pass = 0;
	for (; pass < mPassLimit && pass < MAX_PASSES_PER_STEP; ++pass) {
		mCurrentPass = pass;
		root->UpdateTree(*this, step, pass, true);
	}
	if (pass < mPassLimit && !mPassCapReported) {
		// Actions still waiting get their first update in the first pass of the next step.
		mPassCapReported = true;
		LogPrintf("KOVAActionMgr: actions kept starting actions; the step ended after %u passes\n",
		          (unsigned)MAX_PASSES_PER_STEP);
	}
	mCurrentPass = NO_PASS;
	mCurrentAction = nullptr;
	root->DropRef();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua singleton: KOVAActionMgr
/// Area: Simulation
/// Keeps the root of the action tree that the simulation updates each step; actions started without a parent go under it. Its functions work with a dot or a colon.
void KOVAActionMgr::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getRoot", _getRoot},
		{"setProfilingEnabled", _setProfilingEnabled},
		{"setRoot", _setRoot},
		{"setThreadInfoEnabled", _setThreadInfoEnabled},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

// Each function reads its one argument from the top of the stack, so the dot and the
// colon call forms both work.

/// Lua: KOVAActionMgr.getRoot() -> root: KOVAAction
/// Returns the root action, made (as a plain action) on first use.
/// Return: root: the action under which started actions run
int KOVAActionMgr::_getRoot(lua_State* L) {
	KOVALuaState state(L);
	state.PushObject(Get().GetRootAction());
	return 1;
}

/// Lua: KOVAActionMgr.setRoot([root: KOVAAction]) -> nil
/// Replaces the root action; nil drops it, and a new plain root is made on next use.
/// Param: root: the new root action; nil or absent drops it, and a plain root is made on next use
int KOVAActionMgr::_setRoot(lua_State* L) {
	KOVALuaState state(L);
	KOVAAction* root = state.Top() > 0 ? state.GetLuaObject<KOVAAction>(-1, false) : nullptr;
	Get().SetRootAction(root);
	return 0;
}

/// Lua: KOVAActionMgr.setProfilingEnabled([enable: boolean = false]) -> nil
/// Turns on profiling: every action update that takes 5 ms or more is logged with its class, step and time.
/// Param: enable: true to log slow action updates; false or absent turns it off
int KOVAActionMgr::_setProfilingEnabled(lua_State* L) {
	KOVALuaState state(L);
	Get().SetProfilingEnabled(state.Top() > 0 && state.GetBool(-1, false));
	return 0;
}

/// Lua: KOVAActionMgr.setThreadInfoEnabled([enable: boolean = false]) -> nil
/// Makes KOVACoroutine:run record where its function comes from, so profiling lines name it.
/// Param: enable: true to record where coroutine functions come from; false or absent turns it off
int KOVAActionMgr::_setThreadInfoEnabled(lua_State* L) {
	KOVALuaState state(L);
	Get().SetThreadInfoEnabled(state.Top() > 0 && state.GetBool(-1, false));
	return 0;
}

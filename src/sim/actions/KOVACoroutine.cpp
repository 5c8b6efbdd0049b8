// KOVACoroutine.cpp: resuming the Lua thread from the action tree, error reports, and the
// coroutine's Lua methods.
#include <sim/actions/KOVACoroutine.h>
#include <sim/actions/KOVAActionMgr.h>
#include <core/registry/KOVAHostCallbacks.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRunningFrames.h>
#include <cstring>

KOVACoroutine::KOVACoroutine() {
	RTTI_BEGIN(KOVACoroutine)
		RTTI_EXTEND(KOVAAction)
	RTTI_END
	SetIntervalAllowed(false);
}

KOVACoroutine::~KOVACoroutine() {
	mThread = nullptr;
}

void KOVACoroutine::ReleaseThread() {
	EraseLocal(mThreadRef);
	mThread = nullptr;
}

bool KOVACoroutine::IsFinished() {
	return mThreadRef.IsEmpty();
}

STLString KOVACoroutine::DescribeForLog() {
	return mDescription;
}

void KOVACoroutine::ReportError(lua_State* thread) {
	const char* message = lua_tostring(thread, -1);
	if (!message) message = "(error object is not a string)";
	KOVAHostCallbacks::ReportError(message, thread, 0);
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (runtime && !runtime->CustomTracebackRef().IsEmpty()) {
		KOVALuaState state(thread);
		if (runtime->CustomTracebackRef().Push(state)) {
			lua_pushvalue(thread, -2);
			state.ProtectedCall(1, 0);
		} else {
			lua_pop(thread, 1);
		}
	}
	lua_pop(thread, 1);
}

void KOVACoroutine::Tick(float step) {
	lua_State* thread = mThread;
	if (!thread) return;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return;

	// The thread stays on the main stack for the whole resume: a run() from inside the
	// function replaces the thread reference, and nothing else would keep this thread
	// from being collected while it runs.
	KOVALuaStateGuard anchor = runtime->AcquireState();
	lua_pushthread(thread);
	lua_xmove(thread, anchor, 1);

	int nargs = 1;
	if (mIsFirstRun) {
		nargs = mNArgs;
		mNArgs = 0;
		mIsFirstRun = false;
	} else {
		lua_pushnumber(thread, step);
	}
	int status;
	{
		KOVALuaResumeScope resuming(thread);
		status = lua_resume(thread, nargs);
	}

	if (mThread != thread) {
		// run() started another function during this resume; it gets its first resume at
		// the next update. The old thread's failure is still worth a report.
		if (status != 0 && status != LUA_YIELD) ReportError(thread);
		return;
	}
	if (!IsAttached()) {
		// The function stopped its own coroutine.
		if (status != 0 && status != LUA_YIELD) ReportError(thread);
		ReleaseThread();
		return;
	}
	if (status == LUA_YIELD) {
		lua_settop(thread, 0);  // the yielded values are not used
		return;
	}
	if (status != 0) ReportError(thread);
	Halt();
}

void KOVACoroutine::OnStopped() {
	lua_State* thread = mThread;
	KOVAAction::OnStopped();
	// A stop listener may already have started a new function (run): keep that one.
	if (!IsCurrent() && mThread == thread) ReleaseThread();
}

void KOVACoroutine::Describe(KOVALuaState& state, int funcIdx) {
	lua_Debug ar;
	lua_pushvalue(state, funcIdx);
	if (!lua_getinfo(state, ">Sn", &ar)) return;
	const char* what = ar.what ? ar.what : "??";
	const char* source = ar.source;
	if (!source) source = (ar.what && strcmp(ar.what, "C") == 0) ? "@?" : "@<string>";
	mDescription.clear();
	if (ar.name) {
		mDescription.AppendFormat("%s:%s%s:%d", what, ar.name, source, ar.linedefined);
	} else {
		mDescription.AppendFormat("%s:%s:%d", what, source, ar.linedefined);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVACoroutine : KOVAAction
/// Area: Simulation
/// Class table: own
/// An action that runs a Lua function as a thread, resumed once per step while attached, so a script can wait across frames (coroutine.yield() waits one step). Its method table also carries create and resume, copies of coroutine.create and coroutine.resume.
/// Made by: KOVACoroutine.new()
/// Example:
///     local thread = KOVACoroutine.new()
///     thread:run(function()
///         KOVACoroutine.blockOnAction(prop:seekRot(0, 0, 90, 1))
///         print("turned")
///     end)
void KOVACoroutine::FillClassTable(KOVALuaState& state) {
	// Only these two: the action constants are read from KOVAAction.
	luaL_Reg regTable[] = {
		{"blockOnAction", _blockOnAction},
		{"currentThread", _currentThread},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVACoroutine::FillMethodTable(KOVALuaState& state) {
	KOVAAction::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"run", _run},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);

	lua_getglobal(state, "coroutine");
	if (lua_istable(state, -1)) {
		lua_getfield(state, -1, "create");
		lua_setfield(state, -3, "create");
		lua_getfield(state, -1, "resume");
		lua_setfield(state, -3, "resume");
	}
	lua_pop(state, 1);
}

/// Lua: thread.create(func: fun(...: any): any) -> co: thread
/// The standard coroutine.create, copied into the method table: it takes no receiver, so call it with a dot (thread.create(func)); with a colon it is given the object as its function and raises a Lua error.
/// Param: func: the function the new coroutine runs
/// Return: co: the new coroutine, suspended until resumed

/// Lua: thread.resume(co: thread, ...: any) -> ok: boolean, ...: any
/// The standard coroutine.resume, copied into the method table: it takes no receiver, so call it with a dot (thread.resume(co, ...)).
/// Param: co: the coroutine to start or continue
/// Param: ...: the values passed to the coroutine's function or returned by its yield
/// Return: ok: true when the coroutine ran without error, false after an error
/// Return: ...: the values it yielded or returned, or the error message when ok is false

/// Lua: thread:run(func: fun(...: any), ...: any) -> nil
/// Runs func(...) in a new Lua thread and starts this action under the root action; a function already running is replaced. The function is resumed every step until it returns.
/// Param: func: the function to run, resumed every step until it returns
/// Param: ...: the arguments func is called with the first time
int KOVACoroutine::_run(lua_State* L) {
	KOVA_LUA_SETUP(KOVACoroutine, "UF")
	KOVAActionMgr* mgr = KOVAActionMgr::GetPtr();
	if (!mgr) return 0;
	if (mgr->IsThreadInfoEnabled()) self->Describe(state, 2);

	int nargs = lua_gettop(L) - 2;
	lua_State* thread = lua_newthread(L);
	self->SetLocalValue(state, -1, self->mThreadRef);
	self->mThread = thread;
	lua_pop(L, 1);
	lua_xmove(L, thread, nargs + 1);  // the function and its arguments
	self->mNArgs = nargs;
	self->mIsFirstRun = true;

	self->StartUnderRoot();
	return 0;
}

/// Lua: KOVACoroutine.blockOnAction(action: KOVAAction) -> nil
/// Suspends the calling coroutine's function until action is done; returns at once when the action is not running or is the coroutine itself, and when no action is being updated (the main chunk, a listener called between updates). Called while an action is updated from anywhere else than the function of the coroutine being updated (a listener, a thread of coroutine.create), it raises "KOVACoroutine.blockOnAction: only the function of a running coroutine can wait": the action being updated would be made to wait and a thread that is not its own would yield.
/// Param: action: the action to wait for
int KOVACoroutine::_blockOnAction(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("U")
	KOVAActionMgr* mgr = KOVAActionMgr::GetPtr();
	KOVAAction* blocker = state.GetLuaObject<KOVAAction>(1, false);
	if (!mgr || !blocker || !blocker->IsRunning()) return 0;

	KOVAAction* current = mgr->GetCurrentAction();
	if (!current) return 0;
	// Waiting is for the function of the coroutine being updated: anything else would block
	// that action and yield a thread the action does not resume.
	KOVACoroutine* self = current->AsType<KOVACoroutine>();
	if (!self || self->mThread != L) {
		return luaL_error(L, "KOVACoroutine.blockOnAction: only the function of a running coroutine can wait");
	}
	if (blocker == self) return 0;
	self->WaitOn(blocker);
	return lua_yield(L, 0);
}

/// Lua: KOVACoroutine.currentThread() -> action: KOVAAction?
/// Returns the action being updated now (the coroutine whose function calls it), or nothing outside an update.
/// Return: action: the action being updated now; nothing outside an update
int KOVACoroutine::_currentThread(lua_State* L) {
	KOVALuaState state(L);
	KOVAActionMgr* mgr = KOVAActionMgr::GetPtr();
	KOVAAction* current = mgr ? mgr->GetCurrentAction() : nullptr;
	if (!current) return 0;
	state.PushObject(current);
	return 1;
}

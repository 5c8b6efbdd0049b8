// KOVACoroutine.h: an action that runs a Lua function in its own Lua thread, resuming it
// once per update of the action tree with the step. The function can wait on another
// action (blockOnAction); when it returns or fails, the coroutine leaves the tree.
#pragma once
#include <sim/actions/KOVAAction.h>
#include <core/strings/STLString.h>

class KOVACoroutine : public KOVAAction {
	KOVALuaLocal mThreadRef;        ///< the thread, kept in the private table
	lua_State* mThread = nullptr;   ///< the same thread, for resuming
	int mNArgs = 0;                 ///< arguments waiting for the first resume
	STLString mDescription;         ///< where the function was defined (thread info on)
	bool mIsFirstRun = true;

	void ReleaseThread();
	/// Reports an error of the thread (message on its top) through the host's
	/// error-traceback callback and the runtime's custom traceback function.
	void ReportError(lua_State* thread);
	void Describe(KOVALuaState& state, int funcIdx);

	static int _run(lua_State* L);
	static int _blockOnAction(lua_State* L);
	static int _currentThread(lua_State* L);

protected:
	void Tick(float step) override;
	void OnStopped() override;
	STLString DescribeForLog() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVACoroutine)

	KOVACoroutine();
	~KOVACoroutine() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// True once the thread reference is gone.
	bool IsFinished() override;
	bool HasThread() const { return mThread != nullptr; }
	const STLString& GetDescription() const { return mDescription; }
};

// KOVALuaRunningFrames.h: finding whether a native function running in Lua (an engine
// method waiting for a listener, say) holds an object, so that kova.deleteLuaData never
// destroys an object under a method of its own; and the record of the threads native code
// is resuming, which that search starts from.
#pragma once
#include <core/lua/KOVALuaState.h>

/// Marks a thread as resumed by native code (lua_resume) for the scope's life. The scopes of
/// one system thread form a list, innermost first: a resume costs two stores and a load.
class KOVALuaResumeScope {
	/// Lives for the scope: its resumer keeps it reachable for the resume.
	lua_State* mThread;
	/// The scope this one is inside of, on the stack below it; null for the outermost.
	KOVALuaResumeScope* mOuter;
	/// The innermost scope of this system thread (null when none).
	static inline thread_local KOVALuaResumeScope* sInnermost = nullptr;

public:
	explicit KOVALuaResumeScope(lua_State* thread) : mThread(thread), mOuter(sInnermost) { sInnermost = this; }
	~KOVALuaResumeScope() { sInnermost = mOuter; }
	KOVALuaResumeScope(const KOVALuaResumeScope&) = delete;
	KOVALuaResumeScope& operator=(const KOVALuaResumeScope&) = delete;

	static const KOVALuaResumeScope* Innermost() { return sInnermost; }
	lua_State* Thread() const { return mThread; }
	const KOVALuaResumeScope* Outer() const { return mOuter; }
};

namespace KOVALuaRunningFrames {

/// Whether a native function running in Lua has the userdata block among the values of its
/// frame (an engine method has its self there, a method handed the object has it among its
/// arguments): on the caller L below its own frame, on the main state, on the threads native
/// code is resuming, and on every coroutine one of their frames is resuming. Costs a walk of
/// those frames; method calls pay nothing for it.
bool Hold(lua_State* L, lua_State* main, const void* block);

} // namespace KOVALuaRunningFrames

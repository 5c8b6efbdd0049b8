// KOVALuaRunningFrames.cpp: the walk of the running threads' frames for a userdata block.
#include <core/lua/KOVALuaRunningFrames.h>

#include <cstring>
#include <vector>

namespace {

/// The coroutine a native frame resumes: coroutine.resume's first argument, or the first
/// upvalue of coroutine.wrap's function (pushed by lua_getinfo on top of thread). Null for any
/// other frame.
lua_State* ResumedBy(lua_State* thread, lua_Debug& ar) {
	lua_State* resumed = nullptr;
	if (lua_getupvalue(thread, -1, 1)) {
		if (lua_type(thread, -1) == LUA_TTHREAD) resumed = lua_tothread(thread, -1);
		lua_pop(thread, 1);
	}
	if (!resumed && lua_getlocal(thread, &ar, 1)) {
		if (lua_type(thread, -1) == LUA_TTHREAD) resumed = lua_tothread(thread, -1);
		lua_pop(thread, 1);
	}
	return resumed;
}

/// Searches thread's frames from level `from` down. Every slot of a native function's frame
/// (an engine method: its self, its arguments, what it pushed) is looked at, except in a
/// frame that resumes a coroutine, whose arguments went to the coroutine: that coroutine is
/// searched instead while it runs or resumes another (status 0). A suspended coroutine has no
/// native frame waiting on a call into Lua.
bool SearchFrames(lua_State* thread, int from, const void* block, std::vector<lua_State*>& seen) {
	for (lua_State* done : seen) {
		if (done == thread) return false;
	}
	seen.push_back(thread);
	lua_Debug ar;
	for (int level = from; lua_getstack(thread, level, &ar); ++level) {
		// A frame that cannot be looked at might hold the block: the object is kept.
		if (!lua_checkstack(thread, 3) || !lua_getinfo(thread, "Sf", &ar)) return true;
		if (!ar.what || strcmp(ar.what, "C") != 0) {
			lua_pop(thread, 1);
			continue;
		}
		lua_State* resumed = ResumedBy(thread, ar);
		lua_pop(thread, 1);
		if (resumed) {
			if (lua_status(resumed) == 0 && SearchFrames(resumed, 0, block, seen)) return true;
			continue;
		}
		for (int n = 1; lua_getlocal(thread, &ar, n); ++n) {
			bool found = lua_touserdata(thread, -1) == block;
			lua_pop(thread, 1);
			if (found) return true;
		}
	}
	return false;
}

} // namespace

bool KOVALuaRunningFrames::Hold(lua_State* L, lua_State* main, const void* block) {
	if (!block) return false;
	std::vector<lua_State*> seen;
	// Level 0 is the asker's own frame, which has the block as its argument.
	if (SearchFrames(L, 1, block, seen)) return true;
	if (main && SearchFrames(main, 0, block, seen)) return true;
	for (const KOVALuaResumeScope* scope = KOVALuaResumeScope::Innermost(); scope; scope = scope->Outer()) {
		if (SearchFrames(scope->Thread(), 0, block, seen)) return true;
	}
	return false;
}

// KOVALuaRuntime.cpp: the Lua state's life, the engine module, the traceback and panic
// handlers, object tracking and the leak and histogram reports.
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaCompiledCalls.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaClass.h>
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaRunningFrames.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The runtime must be released last by every registry: registries release in descending
// type-id order, so its id is taken before any code can ask for another type's.
const uint32_t sRuntimeTypeID = KOVAGlobalID<KOVALuaRuntime>::GetID();

// Deep enough for any sane data structure; bounds the leak report's recursion.
constexpr int kMaxPathDepth = 100;

// What _osExit raises while a context is destroyed (its address, as a light userdata): no
// script can make it, and the traceback reports nothing for it.
const char sExitKey = 0;

bool IsIdentifier(const char* s, size_t len) {
	if (len == 0) return false;
	for (size_t i = 0; i < len; ++i) {
		unsigned char c = (unsigned char)s[i];
		if (!isalnum(c) && c != '_') return false;
	}
	return true;
}

} // namespace

KOVALuaRuntime::KOVALuaRuntime() {
	(void)sRuntimeTypeID;
	RTTI_BEGIN(KOVALuaRuntime)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

KOVALuaRuntime::~KOVALuaRuntime() {
	// The registry slot is already clear, so objects finalized here skip their runtime
	// bookkeeping. A finalizer's error is reported and counted as in any protected call (it
	// must not leave the destructor), and the others still run.
	if (lua_State* L = mMainState.Get()) CloseReporting(L);
	mCells.Reclaim();
	mMainState = KOVALuaState();
	mTracebackRef.Reset();
	mCustomTracebackRef.Reset();
	mWeakStore.Close(nullptr);
	mStrongStore.Close(nullptr);
	mCreationTraces.clear();
	mTrackedObjects.clear();
}

//----------------------------------------------------------------//
// State

KOVALuaStateGuard KOVALuaRuntime::CreateState() {
	if (mMainState.Get()) DestroyState();
	lua_State* L = luaL_newstate();
	mLuaAlloc = lua_getallocf(L, &mLuaAllocData);
	lua_setallocf(L, AllocWatchingBlocks, this);
	lua_atpanic(L, OnLuaPanic);
	PrepareCloseSentinel(L);
	mMainState = KOVALuaState(L);
	mWeakStore.OpenWeak(mMainState);
	mStrongStore.OpenStrong(mMainState);
	return KOVALuaStateGuard(L);
}

void* KOVALuaRuntime::AllocWatchingBlocks(void* ud, void* ptr, size_t osize, size_t nsize) {
	auto* runtime = static_cast<KOVALuaRuntime*>(ud);
	if (nsize == 0 && osize == KOVALuaArgs::USERDATA_HEADER + sizeof(KOVALuaUserdataBlock) && ptr) {
		runtime->mBlocks.Erase(static_cast<char*>(ptr) + KOVALuaArgs::USERDATA_HEADER);
	}
	return runtime->mLuaAlloc(runtime->mLuaAllocData, ptr, osize, nsize);
}

void KOVALuaRuntime::CloseState(lua_State* L) {
	lua_setallocf(L, mLuaAlloc, mLuaAllocData);
	lua_close(L);
	mBlocks.Clear();
}

void KOVALuaRuntime::DestroyState() {
	lua_State* L = mMainState.Get();
	if (!L) return;
	// References into the closing state can no longer be removed: forget them first.
	mTracebackRef = KOVALuaRef();
	mCustomTracebackRef = KOVALuaRef();
	mWeakStore.Close(&mMainState);
	mStrongStore.Close(&mMainState);
	mMainState = KOVALuaState();
	CloseState(L);
	mCells.Reclaim();  // no block is left
}

void KOVALuaRuntime::PublishEngineModule(const char* name) {
	if (!mMainState.Get()) return;
	KOVALuaStateGuard state(mMainState.Get());
	luaL_openlibs(state);
	// os.exit through the engine (_osExit), the library's own kept as its upvalue.
	state.WrapGlobalFunction("os", "exit", _osExit);
	KOVALuaObject::PrepareState(state);
	KOVALuaCompiledCalls::PrepareState(state);
	state.PreloadCFunction(_loadEngineModule, name, true);
	lua_getglobal(state, "package");
	lua_getfield(state, -1, "loaded");
	lua_getfield(state, -1, name);
	if (lua_istable(state, -1)) {
		lua_getfield(state, -1, "traceback");
		mTracebackRef.AssignStrong(state, -1);
	}
}

int KOVALuaRuntime::_loadEngineModule(lua_State* L) {
	static const luaL_Reg functions[] = {
		{"debugCall", _debugCall},
		{"deleteLuaData", _deleteLuaData},
		{"dump", _dump},
		{"dumpStack", _dumpStack},
		{"traceback", _traceback},
		{nullptr, nullptr},
	};
	const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : ENGINE_MODULE_NAME;
	luaL_register(L, name, functions);
	return 1;
}

int KOVALuaRuntime::OnLuaPanic(lua_State* L) {
	KOVALuaState state(L);
	state.WriteStackTrace(stdout, 1);
	const char* msg = lua_tostring(L, -1);
	if (vfs_stderr) {
		vfs_fprintf(vfs_stderr, "PANIC: unprotected error in call to Lua API (%s)\n", msg ? msg : "");
		vfs_fflush(vfs_stderr);
	} else {
		fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", msg ? msg : "");
		fflush(stderr);
	}
	// The Lua library would end the process through exit(), whose handlers shut the engine
	// down, running Lua again: its finalize listeners and the runtime's last collection, where
	// the next failing finalizer would meet the destructor and end in std::terminate. The
	// process ends here instead, with the Lua library's status; only the files are flushed.
	fflush(nullptr);
	_exit(EXIT_FAILURE);
}

//----------------------------------------------------------------//
// The engine module

/// Lua module: kova
/// Area: Core
/// The engine's own module: debugging helpers from the Lua runtime, and, from the host's
/// built-in library (kova.lua), the stack of render passes on the screen and
/// kova.ScreenLayer. Also `require "kova"`.
/// Example:
///     local layer = kova.ScreenLayer.new()
///     kova.pushRenderPass(layer)

/// Lua: kova.debugCall(...: any) -> nil
/// Calls the last argument (a function) without arguments under the protected call: an
/// error is reported with a traceback instead of raised. Nothing happens without arguments.
/// Param: ...: any values, the last of them the function called
int KOVALuaRuntime::_debugCall(lua_State* L) {
	KOVALuaState state(L);
	if (state.Top() == 0) return 0;
	state.ProtectedCall(0, 0);
	return 0;
}

/// Lua: kova.deleteLuaData(object: KOVALuaObject) -> nil
/// Destroys an engine object now, if nothing in the engine retains it and none of its
/// methods is running (a listener called from inside one of them, say); otherwise (and for
/// singletons) writes a line saying so and keeps it. Anything else is ignored. The check is
/// the engine's own: deleting an object that something still held left that holder pointing
/// at freed memory, which a game would meet as a crash.
/// Param: object: the engine object to destroy
int KOVALuaRuntime::_deleteLuaData(lua_State* L) {
	KOVALuaState state(L);
	KOVALuaObject* object = state.GetLuaObject<KOVALuaObject>(1, false);
	if (!object) return 0;
	// Deleting an object the engine still holds (or a singleton, held by its registry)
	// would leave the holder with a dangling pointer.
	if (object->StrongCount() > 0 || object->HasSingletonClass()) {
		printf("kova.deleteLuaData: %s is retained by the engine; not deleted\n", object->GetClassName());
		fflush(stdout);
		return 0;
	}
	// Nor may it die under a method of its own (or one it was handed to) that is waiting for
	// this call to return: the method reads it again afterwards. Looked up here, when a
	// script asks, so that method calls pay nothing for it.
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (KOVALuaRunningFrames::Hold(L, runtime ? runtime->GetMainState() : nullptr, lua_touserdata(L, 1))) {
		printf("kova.deleteLuaData: %s is running a method; not deleted\n", object->GetClassName());
		fflush(stdout);
		return 0;
	}
	delete object;
	return 0;
}

/// Lua: kova.dump(name: string, value: any, [flag: boolean]) -> nil
/// Checks its arguments and does nothing else (kept for scripts that call it).
/// Param: name: any string, unused
/// Param: value: any value, unused
/// Param: flag: any boolean, unused
int KOVALuaRuntime::_dump(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("S.")
	(void)state;
	return 0;
}

/// Lua: kova.dumpStack() -> nil
/// Does nothing (kept for scripts that call it).
int KOVALuaRuntime::_dumpStack(lua_State* L) {
	return 0;
}

/// Lua: kova.traceback([message: string]) -> nil
/// Writes the message and the Lua stack trace to standard output: the message handler of
/// every protected call the engine makes. A custom traceback function, when the host set
/// one, is called with the message instead of writing it.
/// Param: message: the error message written before the stack trace; absent writes the trace alone
int KOVALuaRuntime::_traceback(lua_State* L) {
	// The end of the call that asked os.exit while its context is destroyed: not an error.
	if (lua_islightuserdata(L, 1) && lua_touserdata(L, 1) == &sExitKey) return 0;
	KOVALuaState state(L);
	int type = lua_type(L, 1);
	const char* msg = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tostring(L, 1) : nullptr;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!lua_checkstack(L, 4)) {
		// Reporting a stack overflow: no room for more than the message.
		if (msg) printf("%s\n", msg);
		fflush(stdout);
		return 0;
	}
	bool custom = false;
	// A failing custom traceback reports through this function again: the flag makes the
	// nested report a plain one instead of a recursion.
	if (runtime && !runtime->mInTraceback && !runtime->mCustomTracebackRef.IsEmpty()) {
		if (runtime->mCustomTracebackRef.Push(state)) {
			custom = true;
			if (msg) lua_pushstring(L, msg);
			else lua_pushnil(L);
			runtime->mInTraceback = true;
			// A failing custom traceback must not swallow the original message.
			if (state.ProtectedCall(1, 0) != 0) custom = false;
			runtime->mInTraceback = false;
		} else {
			lua_pop(L, 1);
		}
	}
	if (!custom && msg) printf("%s\n", msg);
	state.WriteStackTrace(stdout, 1);
	return 0;
}

// os.exit([status: integer|boolean = true, close: boolean]): not a function of the engine's
// reference (it is the standard library's, wrapped), so described here and in the README.
// The status as the library reads it (true success, false failure). The Lua state is the
// engine's: the exit handlers shut the engine down and close it, running its finalizers, so
// "close" asks for nothing more, and the library must not close it under the engine (whose
// shutdown then read the freed state). Asked while a context is destroyed (from its
// finalize listener, or a finalizer as its state closes), the end is the host API's to make
// once the context is gone (KOVAContextTable::RequestExit): an exit from the exit handlers'
// own shutdown would leave the state unclosed. Until then the call ends with an error that
// is no error (the traceback says nothing of it), and the destruction goes on.
int KOVALuaRuntime::_osExit(lua_State* L) {
	int status = EXIT_SUCCESS;
	if (lua_isboolean(L, 1)) {
		status = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
	} else {
		status = (int)luaL_optinteger(L, 1, EXIT_SUCCESS);
	}
	if (KOVAContextTable::IsDestroying()) {
		KOVAContextTable::RequestExit(status);
		lua_pushlightuserdata(L, (void*)&sExitKey);
		return lua_error(L);
	}
	lua_settop(L, 0);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_pushinteger(L, status);
	lua_call(L, 1, 0);
	return 0;
}

//----------------------------------------------------------------//
// Tracking

void KOVALuaRuntime::SetObjectTracking(bool enabled) {
	mObjectTracking = enabled;
	if (!enabled) mTrackedObjects.clear();
}

void KOVALuaRuntime::RecordCreationTrace(KOVALuaObject* object) {
	if (!object || !mTraceTracking || !mMainState.Get()) return;
	mCreationTraces[object] = mMainState.FormatStackTrace(1);
}

void KOVALuaRuntime::CollectGarbageOutsideLua(int rounds, int steps) {
	lua_State* L = mMainState.Get();
	if (!L) return;
	// A protected call only so that the panic handler, as its message handler, runs where the
	// finalizer raised the error (the finalizer's own call inherits it), with its stack; it
	// ends the process there. An error that calls no handler (no memory) ends it here.
	KOVALuaStateGuard guard(L);
	CollectRecord record{this, rounds, steps};
	lua_pushcfunction(L, OnLuaPanic);
	lua_pushcfunction(L, _collect);
	lua_pushlightuserdata(L, &record);
	if (lua_pcall(L, 1, 0, -3) != 0) OnLuaPanic(L);
}

int KOVALuaRuntime::_collect(lua_State* L) {
	auto* record = static_cast<CollectRecord*>(lua_touserdata(L, 1));
	record->mRuntime->CollectGarbage(record->mRounds, record->mSteps);
	return 0;
}

void KOVALuaRuntime::CollectGarbage(int rounds, int steps) {
	lua_State* L = mMainState.Get();
	if (!L) return;
	for (int round = 0; rounds < 1 || round < rounds; ++round) {
		uint32_t memory = mMemoryCounter;
		uint32_t objects = mObjectCount;
		if (steps < 1) {
			lua_gc(L, LUA_GCCOLLECT, 0);
		} else {
			// A round's steps end with the cycle they complete: further steps would only start
			// cycle after cycle over a heap just collected (and a huge count would hang here).
			for (int i = 0; i < steps; ++i) {
				if (lua_gc(L, LUA_GCSTEP, 0)) break;
			}
		}
		// Destroying objects can free others only Lua held: go on while anything changes.
		if (memory == mMemoryCounter && objects == mObjectCount) break;
	}
}

//----------------------------------------------------------------//
// Reports

void KOVALuaRuntime::CountObjectsByClass(std::map<STLString, uint32_t>& counts) {
	for (KOVALuaObject* object : mTrackedObjects) ++counts[STLString(object->GetClassName())];
}

void KOVALuaRuntime::PushClassHistogram(KOVALuaState& state) {
	if (!mObjectTracking) {
		lua_pushnil(state);
		return;
	}
	std::map<STLString, uint32_t> counts;
	CountObjectsByClass(counts);
	lua_newtable(state);
	for (auto& entry : counts) {
		state.PushString(entry.first);
		state.PushUInt(entry.second);
		lua_settable(state, -3);
	}
}

void KOVALuaRuntime::PrintClassHistogram(VfsFile* file) {
	if (!mObjectTracking) return;
	VfsFile* out = file ? file : vfs_stdout;
	std::map<STLString, uint32_t> counts;
	CountObjectsByClass(counts);
	uint32_t total = (uint32_t)mTrackedObjects.size();
	vfs_fprintf(out, "tracking %d of %d allocated KOVAObjects\n", (int)total, (int)mObjectCount);
	for (auto& entry : counts) {
		float percent = total ? (float)entry.second / (float)total * 100.0f : 0.0f;
		vfs_fprintf(out, "%-32.32s %d (%.2f%% of %d)\n", entry.first.c_str(), (int)entry.second, (double)percent, (int)total);
	}
	vfs_fflush(out);
}

void KOVALuaRuntime::PrintLeakReport(VfsFile* file) {
	VfsFile* out = file ? file : vfs_stdout;
	CollectGarbage(0, 0);

	std::map<STLString, std::set<KOVALuaObject*>> groups;
	for (auto& entry : mCreationTraces) groups[entry.second].insert(entry.first);

	vfs_fprintf(out, "-- BEGIN LUA OBJECT LEAKS --\n");
	lua_State* L = mMainState.Get();
	for (auto& group : groups) {
		const std::set<KOVALuaObject*>& objects = group.second;
		KOVALuaObject* first = *objects.begin();
		vfs_fprintf(out, "Allocation: %lu x %s\n", (unsigned long)objects.size(), first->GetClassName());
		for (KOVALuaObject* object : objects) {
			vfs_fprintf(out, "\t(%6d) %p\n", (int)object->StrongCount(), (void*)object);
		}
		if (L && lua_checkstack(L, 4)) {
			KOVALuaStateGuard state(L);
			lua_newtable(L);
			int visited = lua_gettop(L);
			lua_pushvalue(L, LUA_GLOBALSINDEX);
			FindLuaPaths(visited, "_G", out, objects, 0);
		}
		vfs_fwrite(group.first.data(), 1, group.first.size(), out);
		vfs_fputc('\n', out);
		vfs_fflush(out);
	}
	vfs_fprintf(out, "-- END LUA LEAKS --\n");
	vfs_fflush(out);
}

void KOVALuaRuntime::FindLuaPaths(int visitedIdx, const STLString& path, VfsFile* file,
                                  const std::set<KOVALuaObject*>& objects, int depth) {
	lua_State* L = mMainState.Get();
	if (depth > kMaxPathDepth || !lua_checkstack(L, 8)) return;
	int type = lua_type(L, -1);
	if (type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA) return;
	int value = lua_gettop(L);

	lua_pushvalue(L, value);
	lua_rawget(L, visitedIdx);
	bool seen = !lua_isnil(L, -1);
	lua_pop(L, 1);
	if (seen) return;
	lua_pushvalue(L, value);
	lua_pushboolean(L, 1);
	lua_rawset(L, visitedIdx);

	if (type == LUA_TUSERDATA) {
		if (KOVALuaObject* object = KOVALuaObject::GetEngineObject(L, value)) {
			if (objects.count(object)) {
				vfs_fprintf(file, "\tLua Ref: %s = %s <%p>\n", path.c_str(), object->GetClassName(), (void*)object);
			}
		}
		if (lua_getmetatable(L, value)) {
			FindLuaPaths(visitedIdx, path + "~mt", file, objects, depth + 1);
			lua_pop(L, 1);
		}
		// Objects held before the holder made its own tables hang off its environment
		// (otherwise the globals, visited first).
		if (KOVALuaObject::IsEngineUserdata(L, value)) {
			lua_getfenv(L, value);
			FindLuaPaths(visitedIdx, path + "~env", file, objects, depth + 1);
			lua_pop(L, 1);
		}
		return;
	}

	if (type == LUA_TFUNCTION) {
		for (int n = 1;; ++n) {
			const char* name = lua_getupvalue(L, value, n);
			if (!name) break;
			STLString sub = path;
			sub.AppendFormat("(%s)", name);
			FindLuaPaths(visitedIdx, sub, file, objects, depth + 1);
			lua_pop(L, 1);
		}
		return;
	}

	lua_pushnil(L);
	while (lua_next(L, value) != 0) {
		// Keys are formatted here, never converted in place (that would break lua_next) and
		// never through the global tostring, which a script may have replaced.
		STLString sub = path;
		int keyType = lua_type(L, -2);
		if (keyType == LUA_TSTRING) {
			size_t len = 0;
			const char* key = lua_tolstring(L, -2, &len);
			if (IsIdentifier(key, len)) {
				sub += ".";
				sub.append(key, len);
			} else {
				sub += "[\"";
				sub.append(key, len);
				sub += "\"]";
			}
		} else if (keyType == LUA_TNUMBER) {
			sub.AppendFormat("[%.14g]", (double)lua_tonumber(L, -2));
		} else if (keyType == LUA_TBOOLEAN) {
			sub += lua_toboolean(L, -2) ? "[true]" : "[false]";
		} else {
			sub.AppendFormat("[%s: %p]", KOVALuaState::GetLuaTypeName(keyType), lua_topointer(L, -2));
		}
		FindLuaPaths(visitedIdx, sub, file, objects, depth + 1);
		lua_pop(L, 1);
	}
	if (lua_getmetatable(L, value)) {
		FindLuaPaths(visitedIdx, path + "~mt", file, objects, depth + 1);
		lua_pop(L, 1);
	}
}

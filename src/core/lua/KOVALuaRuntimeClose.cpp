// KOVALuaRuntimeClose.cpp: the runtime's close of its state, and the report of the Lua
// finalizers that fail in it. LuaJIT's own close runs every finalizer still pending, each
// once (its collector marks a userdata finalized, which a script cannot see), and drops their
// errors. So the close runs them, and only the errors are the engine's: the Lua finalizers of
// the userdata still reachable are wrapped in place first (the same metatable, its "__gc" a
// wrapper that calls the finalizer under the traceback and counts its error), and a sentinel,
// the state's oldest userdata, does the same for what the close's first finalizers made.
#include <core/lua/KOVALuaRuntime.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Finalizer errors a collection at the close reports before it leaves the rest to the state's
// close (which runs them silently): finalizers that make failing finalizers could go on for
// ever.
constexpr int kMaxFinalizerErrors = 1000;

// The registry keys (their addresses) of the sentinel and of the wrapper of finalizers.
const char sSentinelKey = 0;
const char sWrapperKey = 0;

// The addresses of the tables, functions and threads a walk has seen: open addressing with
// linear probing, at most half full. Native memory: the walk allocates nothing in the state
// it walks but for the values waiting to be visited.
class SeenSet {
	int mBits = 10;
	std::vector<uintptr_t> mSlots = std::vector<uintptr_t>(size_t(1) << mBits);  // 0: free
	size_t mCount = 0;

	// Fibonacci hashing: the product's high bits, which every bit of the address moves.
	static bool Place(std::vector<uintptr_t>& slots, int bits, uintptr_t address) {
		const size_t mask = slots.size() - 1;
		for (size_t i = (size_t)(((uint64_t)address * 0x9E3779B97F4A7C15ull) >> (64 - bits));; i = (i + 1) & mask) {
			if (slots[i] == address) return false;
			if (slots[i] == 0) {
				slots[i] = address;
				return true;
			}
		}
	}

public:
	/// True when the address is new.
	bool Insert(const void* pointer) {
		if ((mCount + 1) * 2 > mSlots.size()) {
			std::vector<uintptr_t> grown(mSlots.size() * 2);
			for (uintptr_t address : mSlots) {
				if (address) Place(grown, mBits + 1, address);
			}
			mSlots.swap(grown);
			++mBits;
		}
		if (!Place(mSlots, mBits, (uintptr_t)pointer)) return false;
		++mCount;
		return true;
	}
};

// One walk of the values reachable from the state's roots (the globals, the registry and the
// basic types' metatables, through tables, metatables, environments, upvalues and the stacks
// of coroutines). Every userdata met whose metatable's "__gc" is a Lua function gets a wrapper
// of it in its place (see KOVALuaRuntime::_reportingFinalizer): a wrapper of that function
// alone when the metatable met before had the same one (objects with a metatable each and a
// finalizer in common), otherwise the state's shared wrapper, which finds the function kept
// under the metatable in its table. So a wrapper is made only for a finalizer in common, and
// each other metatable costs one entry. The engine's objects have a native finalizer, which
// reports nothing. What a table holds weakly is not followed: a full collection has just
// cleared it of everything else, but for userdata it finalized (weak keys keep those until the
// next one), whose finalizers do not run again. (newproxy keeps every metatable it made as a
// weak key.)
class FinalizerWalk {
	lua_State* L;
	lua_CFunction mWrap;  // what every wrapper calls
	SeenSet mSeen;
	int mTodo = 0;      // stack index of the values to visit (an array)
	int mShared = 0;    // stack index of the shared wrapper, whose table is at mShared + 1
	int mLast = 0;      // stack index of the finalizer last wrapped, and at mLast + 1 its own wrapper (or nil)
	int mCount = 0;     // values waiting in mTodo

	static constexpr int kInline = 3;

	// The value at idx (absolute). A table, function or thread not seen yet is visited now
	// while the walk is less than kInline levels deep (so that the many small tables and
	// functions of objects, their metatables and finalizers, never wait), otherwise it waits
	// in mTodo. A userdata is looked at each time it is met.
	void Reach(int idx, int depth) {
		switch (lua_type(L, idx)) {
			case LUA_TFUNCTION:
				// A wrapper is reached as what it wraps; the shared one's table is the walk's own.
				if (lua_tocfunction(L, idx) == mWrap) {
					lua_getupvalue(L, idx, 1);
					if (lua_isfunction(L, -1)) Reach(lua_gettop(L), depth);
					lua_pop(L, 1);
					break;
				}
				// fall through
			case LUA_TTABLE:
			case LUA_TTHREAD:
				if (mSeen.Insert(lua_topointer(L, idx))) Enter(idx, depth);
				break;
			case LUA_TUSERDATA:
				Userdata(idx, depth);
				break;
			default:
				break;
		}
	}

	// Visits the value at idx now, or later from mTodo past kInline levels.
	void Enter(int idx, int depth) {
		if (depth < kInline) {
			Visit(idx, depth + 1);
		} else {
			lua_pushvalue(L, idx);
			lua_rawseti(L, mTodo, ++mCount);
		}
	}

	void Userdata(int idx, int depth) {
		const int top = lua_gettop(L);
		if (lua_getmetatable(L, idx)) {
			const int metatable = top + 1;
			lua_pushliteral(L, "__gc");
			lua_rawget(L, metatable);
			const int finalizer = top + 2;
			if (lua_isfunction(L, finalizer) && !lua_iscfunction(L, finalizer)) {
				// The metatable's first userdata in any walk: wrapped now, and visited now
				// without a place among the seen (objects that each have a metatable of their
				// own are the common case here); met again, its wrapper says so.
				Reach(finalizer, depth);
				PushWrapper(metatable, finalizer);
				lua_pushliteral(L, "__gc");
				lua_insert(L, -2);
				lua_rawset(L, metatable);  // a key it has: no table is rebuilt under a traversal
				Enter(metatable, depth);
			} else if (lua_tocfunction(L, finalizer) == mWrap) {
				// Wrapped before: once a walk, what the metatable holds now.
				if (mSeen.Insert(lua_topointer(L, metatable))) {
					Reach(finalizer, depth);
					lua_pushvalue(L, metatable);
					lua_rawget(L, mShared + 1);
					Reach(lua_gettop(L), depth);
					Enter(metatable, depth);
				}
			} else {
				Reach(metatable, depth);
			}
			lua_settop(L, top);
		}
		lua_getfenv(L, idx);
		Reach(top + 1, depth);
		lua_settop(L, top);
	}

	// Pushes the wrapper the metatable at metatable gets for the finalizer at finalizer.
	void PushWrapper(int metatable, int finalizer) {
		if (!lua_rawequal(L, finalizer, mLast)) {
			lua_pushvalue(L, finalizer);
			lua_replace(L, mLast);
			lua_pushnil(L);
			lua_replace(L, mLast + 1);
			lua_pushvalue(L, metatable);
			lua_pushvalue(L, finalizer);
			lua_rawset(L, mShared + 1);
			lua_pushvalue(L, mShared);
			return;
		}
		if (lua_isnil(L, mLast + 1)) {
			lua_pushvalue(L, finalizer);
			lua_getupvalue(L, mShared, 2);
			lua_getupvalue(L, mShared, 3);
			lua_pushcclosure(L, mWrap, 3);
			lua_replace(L, mLast + 1);
		}
		lua_pushvalue(L, mLast + 1);
	}

	// What the value at idx (absolute) reaches; the stack is as it was after.
	void Visit(int idx, int depth) {
		lua_checkstack(L, 16);
		const int top = lua_gettop(L);
		switch (lua_type(L, idx)) {
			case LUA_TTABLE: {
				bool weakKeys = false, weakValues = false;
				if (lua_getmetatable(L, idx)) {
					lua_pushliteral(L, "__mode");
					lua_rawget(L, top + 1);
					if (lua_type(L, -1) == LUA_TSTRING) {
						const char* mode = lua_tostring(L, -1);
						weakKeys = strchr(mode, 'k') != nullptr;
						weakValues = strchr(mode, 'v') != nullptr;
					}
					Reach(top + 1, depth);
				}
				lua_settop(L, top);
				lua_pushnil(L);
				while (lua_next(L, idx)) {
					if (!weakKeys) Reach(top + 1, depth);
					if (!weakValues) Reach(top + 2, depth);
					lua_settop(L, top + 1);
				}
				break;
			}
			case LUA_TFUNCTION:
				lua_getfenv(L, idx);
				Reach(top + 1, depth);
				lua_settop(L, top);
				for (int n = 1; lua_getupvalue(L, idx, n); ++n) {
					Reach(top + 1, depth);
					lua_settop(L, top);
				}
				break;
			case LUA_TTHREAD:
				VisitThread(idx, depth);
				break;
			default:
				break;
		}
		lua_settop(L, top);
	}

	void VisitThread(int idx, int depth) {
		lua_State* thread = lua_tothread(L, idx);
		const int top = lua_gettop(L);
		lua_getfenv(L, idx);
		Reach(top + 1, depth);
		lua_settop(L, top);
		if (thread == L || !lua_checkstack(thread, 4)) return;
		lua_Debug ar;
		for (int level = 0; lua_getstack(thread, level, &ar); ++level) {
			if (lua_getinfo(thread, "f", &ar)) {
				lua_xmove(thread, L, 1);
				Reach(top + 1, depth);
				lua_settop(L, top);
			}
			for (int n = 1; lua_getlocal(thread, &ar, n); ++n) {
				lua_xmove(thread, L, 1);
				Reach(top + 1, depth);
				lua_settop(L, top);
			}
		}
		// A coroutine not yet started holds its function and arguments there.
		for (int i = 1, end = lua_gettop(thread); i <= end; ++i) {
			lua_pushvalue(thread, i);
			lua_xmove(thread, L, 1);
			Reach(top + 1, depth);
			lua_settop(L, top);
		}
	}

public:
	/// The shared wrapper and its table at shared and shared + 1 (absolute).
	FinalizerWalk(lua_State* state, int shared)
		: L(state), mWrap(lua_tocfunction(state, shared)), mShared(shared) {}

	void Run() {
		lua_checkstack(L, 16);
		const int top = lua_gettop(L);
		lua_pushnil(L);
		lua_pushnil(L);
		mLast = top + 1;
		lua_createtable(L, 1024, 0);
		mTodo = top + 3;
		// The roots: the globals, the registry and a value of each basic type, for its metatable.
		lua_pushvalue(L, LUA_GLOBALSINDEX);
		lua_pushvalue(L, LUA_REGISTRYINDEX);
		const int values = lua_gettop(L) + 1;
		lua_pushnil(L);
		lua_pushboolean(L, 0);
		lua_pushnumber(L, 0);
		lua_pushliteral(L, "");
		lua_pushlightuserdata(L, nullptr);
		lua_pushvalue(L, mShared);
		lua_pushthread(L);
		const int end = lua_gettop(L);
		Reach(mTodo + 1, 0);
		Reach(mTodo + 2, 0);
		for (int idx = values; idx <= end; ++idx) {
			if (!lua_getmetatable(L, idx)) continue;
			Reach(lua_gettop(L), 0);
			lua_pop(L, 1);
		}
		lua_settop(L, mTodo);
		while (mCount > 0) {
			lua_rawgeti(L, mTodo, mCount);
			lua_pushnil(L);
			lua_rawseti(L, mTodo, mCount--);
			Visit(lua_gettop(L), 0);
			lua_settop(L, mTodo);
		}
		lua_settop(L, top);
	}
};

} // namespace

void KOVALuaRuntime::PrepareCloseSentinel(lua_State* L) {
	// The state's first userdata, kept by the registry: the close finalizes the newest first,
	// so it is the last of the close's first round (see _closeSentinel).
	lua_pushlightuserdata(L, (void*)&sSentinelKey);
	lua_newuserdata(L, 0);
	lua_createtable(L, 0, 1);
	lua_pushlightuserdata(L, this);
	lua_pushcclosure(L, _closeSentinel, 1);
	lua_setfield(L, -2, "__gc");
	lua_setmetatable(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
}

namespace {

// The bytes the state holds.
size_t HeapBytes(lua_State* L) {
	return (size_t)lua_gc(L, LUA_GCCOUNT, 0) * 1024 + (size_t)lua_gc(L, LUA_GCCOUNTB, 0);
}

} // namespace

void KOVALuaRuntime::CloseReporting(lua_State* L) {
	lua_settop(L, 0);
	CollectReporting(L);
	WrapReachableFinalizers(L);
	// The close collects nothing until the sentinel: a heap grown by then has new objects.
	mClosingHeap = HeapBytes(L);
	mClosing = true;
	CloseState(L);
	mClosing = false;
}

int KOVALuaRuntime::_collectFully(lua_State* L) {
	lua_gc(L, LUA_GCCOLLECT, 0);
	return 0;
}

void KOVALuaRuntime::CollectReporting(lua_State* L) {
	// A finalizer's error leaves the collection where it was, and the next call goes on from
	// there: the other finalizers still run.
	const int top = lua_gettop(L);
	for (int errors = 0; errors < kMaxFinalizerErrors; ++errors) {
		lua_settop(L, top);
		lua_pushcfunction(L, _traceback);
		lua_pushcfunction(L, _collectFully);
		if (lua_pcall(L, 0, 0, top + 1) == 0) break;
		CountError();
	}
	lua_settop(L, top);
}

int KOVALuaRuntime::_wrapReachableFinalizers(lua_State* L) {
	auto* runtime = static_cast<KOVALuaRuntime*>(lua_touserdata(L, 1));
	lua_settop(L, 0);
	// The state's wrapper: made by the first walk, kept by the registry for the next.
	lua_pushlightuserdata(L, (void*)&sWrapperKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (!lua_isfunction(L, 1)) {
		lua_settop(L, 0);
		lua_newtable(L);
		lua_pushlightuserdata(L, runtime);
		lua_pushcfunction(L, _traceback);
		lua_pushcclosure(L, _reportingFinalizer, 3);
		lua_pushlightuserdata(L, (void*)&sWrapperKey);
		lua_pushvalue(L, 1);
		lua_rawset(L, LUA_REGISTRYINDEX);
	}
	lua_getupvalue(L, 1, 1);
	FinalizerWalk(L, 1).Run();
	return 0;
}

void KOVALuaRuntime::WrapReachableFinalizers(lua_State* L) {
	// Nothing is collected meanwhile: finalizers would change what the walk traverses.
	const int top = lua_gettop(L);
	lua_gc(L, LUA_GCSTOP, 0);
	lua_pushcfunction(L, _traceback);
	lua_pushcfunction(L, _wrapReachableFinalizers);
	lua_pushlightuserdata(L, this);
	if (lua_pcall(L, 1, 0, top + 1) != 0) CountError();
	lua_settop(L, top);
	lua_gc(L, LUA_GCRESTART, 0);
}

int KOVALuaRuntime::_reportingFinalizer(lua_State* L) {
	auto* runtime = static_cast<KOVALuaRuntime*>(lua_touserdata(L, lua_upvalueindex(2)));
	const int args = lua_gettop(L);
	lua_checkstack(L, args + 3);
	// Its finalizer, or the shared wrapper's table: the finalizer kept there under the
	// metatable of the userdata (none for what else a script called it with).
	lua_pushvalue(L, lua_upvalueindex(1));
	if (lua_istable(L, -1)) {
		if (args < 1 || !lua_getmetatable(L, 1)) return 0;
		lua_rawget(L, -2);
		lua_remove(L, -2);
		if (!lua_isfunction(L, -1)) return 0;
	}
	lua_pushvalue(L, lua_upvalueindex(3));
	lua_insert(L, args + 1);
	for (int i = 1; i <= args; ++i) lua_pushvalue(L, i);
	if (lua_pcall(L, args, 0, args + 1) != 0) runtime->CountError();
	return 0;
}

int KOVALuaRuntime::_closeSentinel(lua_State* L) {
	auto* runtime = static_cast<KOVALuaRuntime*>(lua_touserdata(L, lua_upvalueindex(1)));
	if (!runtime->mClosing) return 0;  // another close, or a script that took it from the registry
	// The close's first round is over: every finalizer pending when it began has run. What
	// they made and dropped is collected here, under the traceback; what they made and kept
	// is wrapped for the next round. Finalizers that made nothing leave the heap as it was.
	if (HeapBytes(L) <= runtime->mClosingHeap) return 0;
	runtime->CollectReporting(L);
	runtime->WrapReachableFinalizers(L);
	return 0;
}

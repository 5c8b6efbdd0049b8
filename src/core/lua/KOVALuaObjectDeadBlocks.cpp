// KOVALuaObjectDeadBlocks.cpp: userdata blocks that name no object (their object destroyed,
// unbound or finalized): the cells that link blocks and objects, the dead blocks' metatable,
// the finalizer and the missing-instance report (the block states: KOVALuaObject.h).
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaClass.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaStateGuard.h>

#include <cstdio>

namespace {

void PrintDashes(FILE* file) {
	for (int i = 0; i < 64; ++i) fputc('-', file);
	fputc('\n', file);
}

} // namespace

//----------------------------------------------------------------//
// Cells

KOVALuaBindingCell* KOVALuaCellPool::Take(KOVALuaObject* object, RTTIBase* type) {
	if (!mFree) {
		mChunks.push_back(std::make_unique<KOVALuaBindingCell[]>(CHUNK_CELLS));
		KOVALuaBindingCell* chunk = mChunks.back().get();
		for (size_t i = CHUNK_CELLS; i-- > 0;) {
			chunk[i].mNextFree = mFree;
			mFree = &chunk[i];
		}
	}
	KOVALuaBindingCell* cell = mFree;
	mFree = cell->mNextFree;
	cell->mType = type;
	cell->mObject = object;
	cell->mPool = this;
	++mInUse;
	return cell;
}

void KOVALuaCellPool::Give(KOVALuaBindingCell* cell) {
	cell->mType = nullptr;
	cell->mObject = nullptr;
	cell->mNextFree = mFree;
	mFree = cell;
	--mInUse;
}

void KOVALuaCellPool::Reclaim() {
	// An object still naming a cell lost its block without the engine's finalizer (a script
	// replaced it): its block is gone with the state. As the finalizer would have, it is
	// unbound, and deleted when nothing native holds it. A deletion can release others (and
	// clears their cells), so the cells are read afresh and passed over until none is left.
	for (bool deleted = true; deleted;) {
		deleted = false;
		for (const auto& chunk : mChunks) {
			for (size_t i = 0; i < CHUNK_CELLS; ++i) {
				KOVALuaObject* object = chunk[i].mObject;
				if (!object) continue;
				uint32_t strongCount = object->StrongCount();
				object->Unbind();  // clears the cell
				if (strongCount == 0) {
					delete object;
					deleted = true;
				}
			}
		}
	}
	mChunks.clear();
	mFree = nullptr;
	mInUse = 0;
}

KOVALuaBindingCell* KOVALuaCellPool::Empty() {
	static KOVALuaBindingCell empty{nullptr, nullptr, {nullptr}};
	return &empty;
}

//----------------------------------------------------------------//
// Dead blocks

void KOVALuaObject::PushNewDeadMetatable(lua_State* L, bool shared) {
	lua_createtable(L, 0, shared ? 5 : 4);
	for (const char* name : {"__index", "__newindex", "__tostring"}) {
		lua_pushcfunction(L, _missingInstance);
		lua_setfield(L, -2, name);
	}
	lua_pushcfunction(L, _gc);
	lua_setfield(L, -2, "__gc");
	if (shared) {
		lua_pushlightuserdata(L, &sSharedTableKey);
		lua_pushboolean(L, 1);
		lua_rawset(L, -3);
	}
}

void KOVALuaObject::PushDeadMetatable(lua_State* L) {
	lua_pushlightuserdata(L, &sDeadMetatableKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
}

void KOVALuaObject::ClearCell() {
	if (!mCell) return;
	mCell->mType = nullptr;
	mCell->mObject = nullptr;
	mCell = nullptr;
}

void KOVALuaObject::OrphanUserdata() {
	ClearCell();
	if (mUserdata.IsEmpty()) return;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen();
	if (!runtime) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	lua_State* L = state;
	// The userdata the reference still holds reports every access from now on (and gives
	// back its cell when it is collected).
	if (mUserdata.Push(state)) {
		PushDeadMetatable(L);
		if (lua_istable(L, -1)) lua_setmetatable(L, -2);
		else lua_pop(L, 1);
	}
	lua_pop(L, 1);
	mUserdata.Reset();
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Metamethod "__gc" of every engine userdata (the block's states: KOVALuaObject.h).
int KOVALuaObject::_gc(lua_State* L) {
	// Only an engine userdata: a script may call this on anything.
	KOVALuaUserdataBlock* block = lua_type(L, 1) == LUA_TUSERDATA ? GetSealedBlock(L, 1, sObjectSeal) : nullptr;
	if (!block) return 0;
	KOVALuaBindingCell* cell = block->mCell;
	KOVALuaObject* object = cell->mObject;  // set only while the object is bound to this block
	// The collector finalizes only a userdata the reference no longer holds. One it still
	// holds was handed in by a script: the block is retired, so every method refuses it as
	// after a finalization, but the object stays bound until the collector's call, and so is
	// never deleted under one of its own methods (a listener finalizing its sender).
	bool open = KOVALuaRuntime::GetOpen() != nullptr;
	if (object && open) {
		KOVALuaState state(L);
		if (object->mUserdata.Holds(state, 1)) {
			cell->mType = nullptr;
			return 0;
		}
	}
	// The block is done: a second call (or any later access) finds the empty cell. One that
	// never had tables of its own leaves its class's shared metatable for the dead blocks'
	// one: a script that keeps it (a finalizer resurrected it, or a table with weak keys
	// still lists it) finds a dead object.
	block->mCell = KOVALuaCellPool::Empty();
	if (!(object && open && LeaveClassMetatable(L, object)) && WearsSharedTable(L, 1)) {
		PushDeadMetatable(L);
		if (lua_istable(L, -1)) lua_setmetatable(L, 1);
		else lua_pop(L, 1);
	}
	if (!object) {
		if (cell->mPool) cell->mPool->Give(cell);  // cleared: the block's own to give back
		return 0;
	}
	uint32_t strongCount = object->StrongCount();
	object->Unbind();  // clears the cell
	cell->mPool->Give(cell);
	if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) runtime->ForgetCreationTrace(object);
	if (strongCount == 0) delete object;
	return 0;
}

bool KOVALuaObject::LeaveClassMetatable(lua_State* L, KOVALuaObject* object) {
	// The usual case, told apart with the class's own tables: an object still waiting for
	// its tables, whose userdata wears the metatable it was given. Anything else (a script
	// gave it another through the debug library) is left to the general test. Only while
	// the runtime is open: the class is a context singleton.
	if (object->mTables == Tables::OWN) return false;
	KOVALuaClassBase* classObject = object->GetClassObject();
	if (!classObject || classObject->mObjectMetatableRef < 0 || !lua_getmetatable(L, 1)) return false;
	int top = lua_gettop(L);
	// A value that is no table never equals the metatable: read unchecked.
	lua_rawgeti(L, LUA_REGISTRYINDEX, classObject->mObjectMetatableRef);
	bool left = lua_rawequal(L, top, top + 1);
	if (left) {
		PushDeadMetatable(L);
		left = lua_istable(L, -1);
		if (left) lua_setmetatable(L, 1);
	}
	lua_settop(L, top - 1);
	return left;
}

/// Metamethods of an orphaned userdata: report the access, yield nothing.
int KOVALuaObject::_missingInstance(lua_State* L) {
	PrintDashes(stdout);
	printf("ERROR: Attempt to access missing object instance.\n");
	KOVALuaState(L).WriteStackTrace(stdout, 0);
	printf("\n");
	fflush(stdout);
	return 0;
}

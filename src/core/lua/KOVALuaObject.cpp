// KOVALuaObject.cpp: binding objects to userdata, the metatable chain, ownership between
// native code and the Lua collector, held objects, locals and orphaned userdata.
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaClass.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaStateGuard.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// The seal tells engine blocks from others of the same size (an io file's block is one):
// drawn at random, so no script can know it and set it (through a number a library stores
// in its block, say). The foreign-function library reaches all memory and is beyond any
// such check. Neither the seal nor its complement may be what a zeroed (or all-ones) block
// holds.
uintptr_t DrawSeal(uintptr_t other = 0) {
	std::random_device device;
	uintptr_t seal = 0;
	while (seal == 0 || ~seal == 0 || seal == other || seal == ~other) {
		seal = ((uintptr_t)device() << 32) ^ (uintptr_t)device();
	}
	return seal;
}

/// Stores every entry of the table at from into the table at to (absolute indices).
void CopyEntries(lua_State* L, int from, int to) {
	for (lua_pushnil(L); lua_next(L, from);) {
		lua_pushvalue(L, -2);
		lua_insert(L, -2);
		lua_rawset(L, to);
	}
}

void PrintDashes(FILE* file) {
	for (int i = 0; i < 64; ++i) fputc('-', file);
	fputc('\n', file);
}

} // namespace

const uintptr_t KOVALuaObject::sObjectSeal = DrawSeal();
char KOVALuaObject::sEnvironmentKey;
char KOVALuaObject::sSharedTableKey;
char KOVALuaObject::sDeadMetatableKey;
char KOVALuaObject::sSharedHeldKey;

const KOVALuaObject::Metamethod KOVALuaObject::sFieldTableMetamethods[3] = {
	{"__newindex", KOVALuaObject::_newindex},
	{"__gc", KOVALuaObject::_gc},
	{"__tostring", KOVALuaObject::_tostring},
};

// Names a script may not store on a field table or singleton class table: the field table's
// metamethods, which keep the object's chain (and its finalizer) working, and the two that
// would make the table weak or hide it.
bool KOVALuaObject::IsReservedField(lua_State* L, int idx) {
	if (lua_type(L, idx) != LUA_TSTRING) return false;
	const char* key = lua_tostring(L, idx);
	if (key[0] != '_' || key[1] != '_') return false;
	if (strcmp(key, "__index") == 0 || strcmp(key, "__mode") == 0 || strcmp(key, "__metatable") == 0) return true;
	for (const Metamethod& metamethod : sFieldTableMetamethods) {
		if (strcmp(key, metamethod.mName) == 0) return true;
	}
	return false;
}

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

KOVALuaObject::KOVALuaObject() {
	RTTI_BEGIN(KOVALuaObject)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
	if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) runtime->TrackObject(this);
}

KOVALuaObject::~KOVALuaObject() {
	if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) {
		runtime->ForgetCreationTrace(this);
		OrphanUserdata();
		runtime->UntrackObject(this);
	}
	ClearCell();  // also while the runtime goes: its pool outlives the state's last finalizer
	mUserdata.Reset();
	mFieldTable.Reset();
}

//----------------------------------------------------------------//
// Class hooks

KOVALuaClassBase* KOVALuaObject::GetClassObject() {
	return nullptr;
}

void KOVALuaObject::FillClassTable(KOVALuaState& state) {}

void KOVALuaObject::FillMethodTable(KOVALuaState& state) {}

void KOVALuaObject::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {}

void KOVALuaObject::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {}

//----------------------------------------------------------------//
// Ownership

void KOVALuaObject::AfterDropRef(uint32_t strongCount) {
	if (strongCount > 0) return;
	if (!mUserdata.IsEmpty()) {
		mUserdata.Weaken();  // from now on Lua alone decides
	} else {
		delete this;
	}
}

void KOVALuaObject::AfterAddRef(uint32_t strongCount) {}

void KOVALuaObject::MakeUserdataRefStrong() {
	mUserdata.Strengthen();
}

bool KOVALuaObject::HasSingletonClass() {
	KOVALuaClassBase* classObject = GetClassObject();
	return classObject && classObject->IsSingletonClass();
}

//----------------------------------------------------------------//
// Binding

void KOVALuaObject::PushSingletonHandle(KOVALuaState& state, KOVALuaObject* singleton) {
	auto* block = static_cast<KOVALuaHandleBlock*>(lua_newuserdata(state, sizeof(KOVALuaHandleBlock)));
	block->mSingleton = singleton;
	block->mSeal = ~sObjectSeal;
}

void KOVALuaObject::InstallFieldTableMetamethods(KOVALuaState& state, int idx) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	lua_pushvalue(L, idx);
	lua_setfield(L, idx, "__index");
	// The class's shared metatable holds one closure of each for all its objects.
	KOVALuaClassBase* classObject = GetClassObject();
	int top = lua_gettop(L);
	bool shared = classObject && classObject->PushObjectMetatable(state);
	int sharedTable = lua_gettop(L);
	for (const Metamethod& metamethod : sFieldTableMetamethods) {
		if (shared) {
			lua_getfield(L, sharedTable, metamethod.mName);
		} else {
			lua_pushcfunction(L, metamethod.mFunction);
		}
		lua_setfield(L, idx, metamethod.mName);
	}
	lua_settop(L, top);  // also when no class object pushed anything
}

void KOVALuaObject::PushNewClassMetatable(KOVALuaState& state, int interfaceIdx) {
	lua_State* L = state;
	interfaceIdx = state.AbsoluteIndex(interfaceIdx);
	// S holds the field table's metamethods; its "__index" R answers their names as a field
	// table does and passes the rest on to the interface table through its own metatable.
	lua_newtable(L);
	int shared = lua_gettop(L);
	lua_newtable(L);
	int answers = lua_gettop(L);
	for (const Metamethod& metamethod : sFieldTableMetamethods) {
		lua_pushcfunction(L, metamethod.mFunction);
		lua_pushvalue(L, -1);
		lua_setfield(L, answers, metamethod.mName);
		lua_setfield(L, shared, metamethod.mName);
	}
	lua_newtable(L);
	lua_pushvalue(L, interfaceIdx);
	lua_setfield(L, -2, "__index");
	lua_setmetatable(L, answers);
	lua_setfield(L, shared, "__index");
	lua_pushlightuserdata(L, &sSharedTableKey);
	lua_pushboolean(L, 1);
	lua_rawset(L, shared);
}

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

bool KOVALuaObject::WearsSharedTable(lua_State* L, int idx) {
	if (!lua_getmetatable(L, idx)) return false;
	lua_pushlightuserdata(L, &sSharedTableKey);
	lua_rawget(L, -2);
	bool shared = lua_toboolean(L, -1);
	lua_pop(L, 2);
	return shared;
}

bool KOVALuaObject::BindToNewUserdata(KOVALuaState& state) {
	lua_State* L = state;
	// While the state closes no reference can be kept: a block made now would name the
	// object after it died.
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen();
	if (!runtime) {
		lua_pushnil(L);
		return false;
	}
	// Still bound: the engine's finalizer never ran on the last block (a script put another
	// in its place, which may have kept the block). That block stops naming this object.
	if (mCell) Unbind();
	KOVALuaClassBase* classObject = GetClassObject();

	auto* block = static_cast<KOVALuaUserdataBlock*>(lua_newuserdata(L, sizeof(KOVALuaUserdataBlock)));
	block->mSeal = sObjectSeal;
	block->mCell = mCell = runtime->Cells().Take(this, static_cast<RTTIBase*>(this));
	int userdata = lua_gettop(L);

	// The class's shared metatable until F and P are needed (a singleton keeps the strong
	// field table its class gave it: its held objects live there).
	bool strongFieldTable = !mFieldTable.IsEmpty() && !mFieldTable.IsWeak();
	if (!strongFieldTable && classObject && classObject->PushObjectMetatable(state)) {
		lua_setmetatable(L, userdata);
		mSharedMetatable = true;
	} else {
		// No script has the userdata yet: what runs inside the allocation cannot reach it.
		lua_settop(L, userdata);
		PushNewOwnTables(state);
		InstallOwnTables(state, userdata, 0);
	}
	lua_settop(L, userdata);

	if (StrongCount() > 0) return mUserdata.AssignStrong(state, userdata);
	return mUserdata.AssignWeak(state, userdata);
}

void KOVALuaObject::PushNewOwnTables(KOVALuaState& state) {
	lua_State* L = state;
	// Field table F: the userdata's metatable, where script fields land.
	lua_createtable(L, 0, 4);
	int fieldTable = lua_gettop(L);
	InstallFieldTableMetamethods(state, fieldTable);
	// Private table P: F's metatable; its own metatable and "__index" are the interface
	// table. It holds the object's locals: hidden from getmetatable.
	lua_createtable(L, 0, 2);
	int privateTable = lua_gettop(L);
	lua_pushboolean(L, 0);
	lua_setfield(L, privateTable, "__metatable");
	KOVALuaClassBase* classObject = GetClassObject();
	if (classObject && classObject->PushInterfaceTable(state)) {
		lua_pushvalue(L, -1);
		lua_setmetatable(L, privateTable);
		lua_setfield(L, privateTable, "__index");
	}
	lua_settop(L, privateTable);  // also when no class object pushed anything
	lua_setmetatable(L, fieldTable);
}

void KOVALuaObject::InstallOwnTables(KOVALuaState& state, int userdata, int spare) {
	// Nothing here makes a Lua object (the calls that can step the collector), so no
	// finalizer runs in between: the userdata leaves the shared metatable and the flag
	// clears in one go.
	lua_State* L = state;
	int fieldTable = lua_gettop(L);
	if (mFieldTable.IsEmpty() || mFieldTable.IsWeak()) mFieldTable.AssignWeak(state, fieldTable);
	lua_getmetatable(L, fieldTable);
	int privateTable = lua_gettop(L);
	// Held objects move from the stand-in environment into P; the first one comes back.
	if (mHeldInEnvironment) {
		lua_getfenv(L, userdata);
		int held = lua_gettop(L);
		if (mHeldShared && spare) {
			// The other holders keep theirs as it is: its entries go into the spare table.
			CopyEntries(L, held, spare);
			lua_pushvalue(L, spare);
			lua_replace(L, held);
		}
		lua_pushvalue(L, held);
		mHeldObjects.mRef = luaL_ref(L, privateTable);
		lua_pushlightuserdata(L, &sEnvironmentKey);
		lua_rawget(L, held);
		if (lua_istable(L, -1)) lua_setfenv(L, userdata);
		lua_settop(L, held);
		lua_pushlightuserdata(L, &sEnvironmentKey);
		lua_pushnil(L);
		lua_rawset(L, held);
	}
	lua_pushvalue(L, fieldTable);
	lua_setmetatable(L, userdata);
	mSharedMetatable = false;
	mHeldInEnvironment = false;
	mHeldShared = false;
	lua_settop(L, fieldTable - 1);
}

void KOVALuaObject::MakeOwnTables(KOVALuaState& state, int idx) {
	lua_State* L = state;
	int userdata = state.AbsoluteIndex(idx);
	int top = lua_gettop(L);
	if (!mSharedMetatable) return;
	// Only for the userdata the reference holds, which is reachable (it is at idx), so no
	// collection finalizes it inside the allocations below. Another block naming this object
	// is one the collector let go of: a finalizer kept it, its own finalizer is pending, and
	// would delete this object inside them.
	bool own = mUserdata.Push(state) && lua_rawequal(L, -1, userdata);
	lua_settop(L, top);
	if (!own) return;
	// Allocating first: finalizers that run inside may make the tables themselves (they keep
	// them), take the userdata off the shared metatable or raise an error; each leaves the
	// object and its userdata agreeing, and what is decided below is decided afterwards. A
	// shared stand-in environment is copied, never taken over: the copy is allocated here too.
	int spare = 0;
	if (mHeldShared) {
		lua_createtable(L, 0, 2);
		spare = lua_gettop(L);
	}
	PushNewOwnTables(state);
	int fieldTable = lua_gettop(L);
	if (!mSharedMetatable) {
		lua_settop(L, top);
		return;
	}
	if (mHeldShared && !spare) {
		// A finalizer made the object hold an object meanwhile: again, with a spare table.
		lua_settop(L, top);
		MakeOwnTables(state, userdata);
		return;
	}
	// The userdata is still the object's own (the reference holds it: nothing but the state's
	// closing lets go of a reachable one), and still wears the shared metatable unless a
	// script took it off (every other path that replaces it makes the tables first).
	KOVALuaClassBase* classObject = GetClassObject();
	bool wearing = lua_getmetatable(L, userdata) && classObject && classObject->PushObjectMetatable(state) &&
	               lua_rawequal(L, -1, -2);
	lua_settop(L, fieldTable);
	if (wearing) {
		InstallOwnTables(state, userdata, spare);
	} else {
		// Taken off through the debug library's originals: as a replaced field table.
		mSharedMetatable = false;
		mHeldInEnvironment = false;
		mHeldShared = false;
	}
	lua_settop(L, top);
}

void KOVALuaObject::AffirmOwnTables(KOVALuaState& state) {
	if (!mSharedMetatable) return;
	if (mUserdata.Push(state)) MakeOwnTables(state, -1);
	lua_pop(state, 1);
}

bool KOVALuaObject::PushNewObject(KOVALuaState& state, KOVALuaObject* object) {
	// A holder that retained the object first has bound it already (when it is bound itself).
	bool bound = false;
	if (object->IsBound()) {
		object->PushBoundUserdata(state);
		bound = !lua_isnil(state, -1);
	} else {
		bound = object->BindToNewUserdata(state);
	}
	if (!bound) {
		if (object->StrongCount() == 0 && !object->IsBound()) delete object;
		return false;
	}
	if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) runtime->RecordCreationTrace(object);
	return true;
}

void KOVALuaObject::ClearCell() {
	if (!mCell) return;
	mCell->mType = nullptr;
	mCell->mObject = nullptr;
	mCell = nullptr;
}

void KOVALuaObject::Unbind() {
	ClearCell();
	mSharedMetatable = false;
	mHeldInEnvironment = false;
	mHeldShared = false;
	EraseLocal(mHeldObjects);
	mUserdata.Reset();
	mFieldTable.Reset();
}

void KOVALuaObject::PushBoundUserdata(KOVALuaState& state) {
#ifdef KOVA_STACK_CHECKS
	// An object nothing holds and that was never bound is a new one: only PushNewObject
	// may push it, which frees it when it cannot be bound (while the state closes).
	if (StrongCount() == 0 && mUserdata.IsEmpty() && !mCell) {
		fprintf(stderr, "KOVALuaObject: a new %s was pushed without KOVALuaObject::PushNewObject\n", GetClassName());
		abort();
	}
#endif
	if (!KOVALuaRuntime::GetOpen()) {
		lua_pushnil(state);  // the state is closing: nothing can be bound
		return;
	}
	bool wasBound = !mUserdata.IsEmpty();
	if (mUserdata.Push(state)) return;
	lua_pop(state, 1);
	if (wasBound) {
		// The userdata was collected but its finalizer may not have run: run it first, so
		// it cannot unbind the new userdata. The strong reference keeps this object alive
		// through the collection; it goes when this returns (a count of 0 then weakens the
		// new userdata), also when a finalizer's error unwinds through here.
		printf("Attempt to access KOVALuaObject userdata tagged for garbage collection; "
		       "running a full cycle of GC prior to reallocation.\n");
		fflush(stdout);
		struct Retained {
			KOVALuaObject* mObject;  ///< lifetime: kept alive by this very reference
			~Retained() { mObject->DropRef(); }
		} retained{this};
		AddRef();
		if (KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen()) runtime->CollectGarbage(0, 0);
		BindToNewUserdata(state);
		return;
	}
	BindToNewUserdata(state);
}

void KOVALuaObject::AcquireStateAndPush(KOVALuaStateGuard& state) {
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen();
	if (!runtime) return;
	state = runtime->AcquireState();
	PushBoundUserdata(state);
}

void KOVALuaObject::PushFieldTable(KOVALuaState& state) {
	AffirmOwnTables(state);
	mFieldTable.Push(state);
}

void KOVALuaObject::PushPrivateTable(KOVALuaState& state) {
	lua_State* L = state;
	AffirmOwnTables(state);
	if (mFieldTable.Push(state) && lua_getmetatable(L, -1)) {
		lua_replace(L, -2);
		return;
	}
	lua_pop(L, 1);
	lua_pushnil(L);
}

void KOVALuaObject::PushClassTable(KOVALuaState& state) {
	KOVALuaClassBase* classObject = GetClassObject();
	if (classObject) classObject->PushClassTable(state);
	else lua_pushnil(state);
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
// Held objects and locals

bool KOVALuaObject::PushHeldObjects(KOVALuaState& state, bool create) {
	lua_State* L = state;
	if (mSharedMetatable) {
		// Only an own stand-in: a shared one changes through HoldInEnvironment alone.
		if (!mHeldInEnvironment || mHeldShared) {
			lua_pushnil(L);
			return false;
		}
		if (!mUserdata.Push(state)) return false;  // nil pushed
		lua_getfenv(L, -1);
		lua_replace(L, -2);
		return lua_istable(L, -1);
	}
	if (mHeldObjects.IsEmpty()) {
		if (!create || mFieldTable.IsEmpty()) {
			lua_pushnil(L);
			return false;
		}
		lua_newtable(L);
		SetLocalValue(state, -1, mHeldObjects);
		lua_pop(L, 1);
	}
	return PushLocalValue(state, mHeldObjects) && lua_istable(L, -1);
}

bool KOVALuaObject::HoldInEnvironment(KOVALuaState& state, int held) {
	lua_State* L = state;
	int top = lua_gettop(L);
	// Every pass decides afresh from the object's flags and its userdata, and allocates (the
	// spare table) only to go round once more: what finalizers inside it did is seen then.
	int spare = 0;
	for (;;) {
		lua_settop(L, spare ? spare : top);
		if (!mSharedMetatable) {
			lua_settop(L, top);
			return false;
		}
		if (!mUserdata.Push(state)) break;  // unbound meanwhile: nothing to hold it from
		int userdata = lua_gettop(L);
		lua_getfenv(L, userdata);
		int env = userdata + 1;
		if (mHeldInEnvironment && !mHeldShared) {
			lua_pushvalue(L, held);
			lua_pushvalue(L, held);
			lua_rawset(L, env);
			break;
		}
		if (mHeldInEnvironment) {
			// Holding that one already changes nothing; another one copies the shared table.
			lua_pushvalue(L, held);
			lua_rawget(L, env);
			if (!lua_isnil(L, -1)) break;
			if (!spare) {
				lua_settop(L, top);
				lua_createtable(L, 0, 3);
				spare = top + 1;
				continue;
			}
			CopyEntries(L, env, spare);
			lua_pushvalue(L, held);
			lua_pushvalue(L, held);
			lua_rawset(L, spare);
			lua_pushvalue(L, spare);
			lua_setfenv(L, userdata);
			mHeldShared = false;
			break;
		}
		// The first one held: env is the first environment. Another object that holds just
		// this one from the same first environment has made the table already.
		lua_pushlightuserdata(L, &sSharedHeldKey);
		lua_rawget(L, LUA_REGISTRYINDEX);
		int cache = lua_gettop(L);
		bool cached = lua_istable(L, cache);
		if (cached && PushCachedStandIn(L, cache, held, env)) {
			lua_setfenv(L, userdata);
			mHeldInEnvironment = true;
			mHeldShared = true;
			break;
		}
		if (!spare) {
			lua_settop(L, top);
			lua_createtable(L, 0, 2);
			spare = top + 1;
			continue;
		}
		lua_pushlightuserdata(L, &sEnvironmentKey);
		lua_pushvalue(L, env);
		lua_rawset(L, spare);
		lua_pushvalue(L, held);
		lua_pushvalue(L, held);
		lua_rawset(L, spare);
		if (cached) {
			lua_pushvalue(L, held);
			lua_pushvalue(L, spare);
			lua_rawset(L, cache);
		}
		lua_pushvalue(L, spare);
		lua_setfenv(L, userdata);
		mHeldInEnvironment = true;
		mHeldShared = cached;
		break;
	}
	lua_settop(L, top);
	return true;
}

void KOVALuaObject::ShareStandIn(KOVALuaState& state, int standIn) {
	lua_State* L = state;
	int top = lua_gettop(L);
	lua_pushnil(L);
	int held = top + 1;
	int count = 0;
	for (lua_pushnil(L); lua_next(L, standIn);) {
		lua_pop(L, 1);
		if (lua_islightuserdata(L, -1) && lua_touserdata(L, -1) == &sEnvironmentKey) continue;
		if (++count > 1) break;
		lua_pushvalue(L, -1);
		lua_replace(L, held);
	}
	lua_settop(L, held);
	if (count != 1) {
		lua_settop(L, top);
		return;
	}
	lua_pushlightuserdata(L, &sSharedHeldKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
	int cache = lua_gettop(L);
	lua_pushlightuserdata(L, &sEnvironmentKey);
	lua_rawget(L, standIn);
	int env = lua_gettop(L);
	if (lua_istable(L, cache) && PushCachedStandIn(L, cache, held, env) && mUserdata.Push(state)) {
		lua_pushvalue(L, -2);
		lua_setfenv(L, -2);
		mHeldShared = true;
	}
	lua_settop(L, top);
}

bool KOVALuaObject::PushCachedStandIn(lua_State* L, int cache, int held, int env) {
	int top = lua_gettop(L);
	lua_pushvalue(L, held);
	lua_rawget(L, cache);
	int shared = top + 1;
	if (lua_istable(L, shared)) {
		lua_pushlightuserdata(L, &sEnvironmentKey);
		lua_rawget(L, shared);
		lua_pushvalue(L, held);
		lua_rawget(L, shared);
		if (lua_rawequal(L, -2, env) && lua_rawequal(L, -1, held)) {
			lua_settop(L, shared);
			return true;
		}
	}
	lua_settop(L, top);
	return false;
}

void KOVALuaObject::LeaveSharedStandIn(KOVALuaState& state, KOVALuaObject* object) {
	lua_State* L = state;
	int top = lua_gettop(L);
	if (mSharedMetatable && mHeldShared && mUserdata.Push(state) && object->mUserdata.Push(state)) {
		lua_getfenv(L, -2);
		lua_pushvalue(L, -2);
		lua_rawget(L, -2);
		if (lua_rawequal(L, -1, -3)) {
			lua_pushlightuserdata(L, &sEnvironmentKey);
			lua_rawget(L, -3);
			if (lua_istable(L, -1)) {
				lua_setfenv(L, -5);
				mHeldInEnvironment = false;
				mHeldShared = false;
			}
		}
	}
	lua_settop(L, top);
}

void KOVALuaObject::RetainHeldObject(KOVALuaObject* object, KOVALuaObject* replacing) {
	if (!object) return;
	object->AddRef();
	if (mFieldTable.IsEmpty() && !mSharedMetatable) return;
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen();
	if (!runtime) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	lua_State* L = state;
	// The held userdata first: binding it allocates, and finalizers that run inside may
	// change this object's tables.
	object->PushBoundUserdata(state);
	int held = lua_gettop(L);
	if (lua_isnil(L, held)) return;
	if (replacing && replacing != object) LeaveSharedStandIn(state, replacing);
	if (mSharedMetatable && HoldInEnvironment(state, held)) return;
	if (!PushHeldObjects(state, true)) return;
	lua_pushvalue(L, held);
	lua_pushvalue(L, held);
	lua_rawset(L, -3);
}

void KOVALuaObject::ReleaseHeldObject(KOVALuaObject* object) {
	if (!object) return;
	if (!mHeldObjects.IsEmpty() || mHeldInEnvironment) {
		if (KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen()) {
			KOVALuaStateGuard state = runtime->AcquireState();
			lua_State* L = state;
			// Only a userdata the table still reaches can be in it: no rebinding here.
			if (mSharedMetatable && mHeldShared) {
				LeaveSharedStandIn(state, object);
			} else if (PushHeldObjects(state, false) && object->mUserdata.Push(state)) {
				lua_pushnil(L);
				lua_rawset(L, -3);
				if (mSharedMetatable) ShareStandIn(state, lua_gettop(L));
			}
		}
	}
	object->DropRef();
}

void KOVALuaObject::SetLocalValue(KOVALuaState& state, int idx, KOVALuaLocal& local) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	PushPrivateTable(state);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		return;
	}
	if (!local.IsEmpty()) luaL_unref(L, -1, local.mRef);
	lua_pushvalue(L, idx);
	local.mRef = luaL_ref(L, -2);
	lua_pop(L, 1);
}

bool KOVALuaObject::PushLocalValue(KOVALuaState& state, KOVALuaLocal& local) {
	lua_State* L = state;
	if (local.IsEmpty()) {
		lua_pushnil(L);
		return false;
	}
	PushPrivateTable(state);
	if (!lua_istable(L, -1)) return false;  // nil stays pushed
	lua_rawgeti(L, -1, local.mRef);
	lua_replace(L, -2);
	return true;
}

void KOVALuaObject::EraseLocal(KOVALuaLocal& local) {
	if (local.IsEmpty()) return;
	if (!mFieldTable.IsEmpty()) {
		if (KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen()) {
			KOVALuaStateGuard state = runtime->AcquireState();
			PushPrivateTable(state);
			if (lua_istable(state, -1)) luaL_unref(state, -1, local.mRef);
		}
	}
	local.mRef = -2;
}

void KOVALuaObject::ReplaceInterface(KOVALuaState& state, int idx) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	PushPrivateTable(state);
	if (lua_istable(L, -1)) {
		lua_pushvalue(L, idx);
		lua_setmetatable(L, -2);
		lua_pushvalue(L, idx);
		lua_setfield(L, -2, "__index");
	}
	lua_pop(L, 1);
}

bool KOVALuaObject::AdoptFieldTable(KOVALuaState& state, int idx) {
	lua_State* L = state;
	idx = state.AbsoluteIndex(idx);
	if (!lua_istable(L, idx)) return false;
	KOVALuaStateGuard guard(L);
	// A field table has its object's private table as metatable: a table with a metatable
	// belongs to an object already (or to some library) and is not taken from it.
	if (lua_getmetatable(L, idx)) return false;
	if (!mUserdata.Push(state)) return false;
	int userdata = lua_gettop(L);
	PushPrivateTable(state);
	int privateTable = lua_gettop(L);
	InstallFieldTableMetamethods(state, idx);
	if (lua_istable(L, privateTable)) {
		lua_pushvalue(L, privateTable);
		lua_setmetatable(L, idx);
	}
	lua_pushvalue(L, idx);
	lua_setmetatable(L, userdata);
	mFieldTable.AssignWeak(state, idx);
	return true;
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
	if (object && KOVALuaRuntime::GetOpen()) {
		KOVALuaState state(L);
		bool held = object->mUserdata.Push(state) && lua_rawequal(L, 1, -1);
		lua_pop(L, 1);
		if (held) {
			cell->mType = nullptr;
			return 0;
		}
	}
	// The block is done: a second call (or any later access) finds the empty cell. One that
	// never had tables of its own leaves its class's shared metatable for the dead blocks'
	// one: a script that keeps it (a finalizer resurrected it) finds a dead object.
	block->mCell = KOVALuaCellPool::Empty();
	if (WearsSharedTable(L, 1)) {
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

/// Metamethod "__tostring": "%p <%s>" with the object's address and class name.
int KOVALuaObject::_tostring(lua_State* L) {
	KOVALuaObject* object = lua_type(L, 1) == LUA_TUSERDATA ? GetEngineObject(L, 1) : nullptr;
	if (!object) return 0;
	KOVALuaState state(L);
	STLString name;
	lua_getfield(L, 1, "getClassName");
	if (lua_isfunction(L, -1)) {
		lua_pushvalue(L, 1);
		if (state.ProtectedCall(1, 1) == 0) {
			size_t len = 0;
			const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &len) : nullptr;
			if (s) name.assign(s, len);
			lua_pop(L, 1);
		}
	} else {
		lua_pop(L, 1);
		name = object->GetClassName();
	}
	STLString text;
	text.AppendFormat("%p <%s>", (void*)object, name.c_str());
	state.PushString(text);
	return 1;
}

/// Metamethod "__newindex" of field tables and singleton class tables: stores the field in
/// the object's own field table (a singleton's: its class table), except the reserved
/// metamethod names. Scripts can read the function off any object and call it with anything:
/// only an engine userdata or a singleton global is written through, never a table (a field
/// table's metatable is its object's private table) nor another library's userdata.
int KOVALuaObject::_newindex(lua_State* L) {
	if (lua_gettop(L) < 3 || lua_type(L, 1) != LUA_TUSERDATA) return 0;
	if (!GetSingletonHandleObject(L, 1)) {
		KOVALuaUserdataBlock* block = GetSealedBlock(L, 1, sObjectSeal);
		if (!block) return 0;
		// Never into a table other userdata wear: a block that could only answer from one is
		// dead, as is one that names no object (whatever it wears now).
		if (!SettleArgument(L, 1) || !block->mCell->mObject) return _missingInstance(L);
	}
	if (!lua_getmetatable(L, 1)) return 0;
	if (IsReservedField(L, 2)) return 0;
	lua_pushvalue(L, 2);
	lua_pushvalue(L, 3);
	lua_rawset(L, -3);
	return 0;
}

bool KOVALuaObject::SettleArgument(lua_State* L, int idx) {
	if (lua_type(L, idx) != LUA_TUSERDATA) return true;
	KOVALuaUserdataBlock* block = GetSealedBlock(L, idx, sObjectSeal);
	if (!block) return true;
	// Live or retired: a retired block still wears what its object gave it. An object that
	// waits for no tables wears its own (or a script's): only another block can wear S.
	if (KOVALuaObject* object = block->mCell->mObject) {
		if (!object->mSharedMetatable) return true;
		KOVALuaState state(L);
		object->MakeOwnTables(state, idx);
		if (!object->mSharedMetatable) return true;
	}
	// The object is gone, or its reference let go of the block (the collector finalizes it
	// later in this cycle): no tables of its own can be made for it.
	if (!WearsSharedTable(L, idx)) return true;
	PushNewDeadMetatable(L, false);
	lua_setmetatable(L, idx);
	return false;
}

int KOVALuaObject::CallOriginalWithOwnTables(lua_State* L) {
	SettleArgument(L, 1);
	int n = lua_gettop(L);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, n, LUA_MULTRET);
	return lua_gettop(L);
}

/// getmetatable, debug.getmetatable and debug.getfenv as the runtime installs them: the
/// original (upvalue 1), after making the own tables of an object that has none yet.
int KOVALuaObject::_getmetatableHook(lua_State* L) {
	luaL_checkany(L, 1);
	return CallOriginalWithOwnTables(L);
}

/// debug.setfenv as the runtime installs it: the original (upvalue 1), after making the own
/// tables of an object that has none yet (its first environment is back then). The checks
/// are the original's, made here so that their messages name the function and the caller.
int KOVALuaObject::_setfenvHook(lua_State* L) {
	luaL_checktype(L, 2, LUA_TTABLE);
	int type = lua_type(L, 1);
	if (type != LUA_TFUNCTION && type != LUA_TUSERDATA && type != LUA_TTHREAD) {
		luaL_error(L, "'setfenv' cannot change environment of given object");
	}
	return CallOriginalWithOwnTables(L);
}

/// debug.setmetatable as the runtime installs it: the original (upvalue 1), after making
/// the own tables of an object that has none yet (they are then replaced as before). The
/// argument check is the original's, made here so that its message names the function.
int KOVALuaObject::_setmetatableHook(lua_State* L) {
	int type = lua_type(L, 2);
	if (type != LUA_TTABLE && type != LUA_TNIL) luaL_argerror(L, 2, "nil or table expected");
	return CallOriginalWithOwnTables(L);
}

void KOVALuaObject::PrepareState(KOVALuaState& state) {
	lua_State* L = state;
	int top = lua_gettop(L);
	lua_pushlightuserdata(L, &sDeadMetatableKey);
	PushNewDeadMetatable(L, true);
	lua_rawset(L, LUA_REGISTRYINDEX);
	lua_pushlightuserdata(L, &sSharedHeldKey);
	lua_newtable(L);
	lua_createtable(L, 0, 1);
	lua_pushliteral(L, "kv");
	lua_setfield(L, -2, "__mode");
	lua_setmetatable(L, -2);
	lua_rawset(L, LUA_REGISTRYINDEX);
	lua_pushvalue(L, LUA_GLOBALSINDEX);
	lua_getglobal(L, "debug");
	struct Wrap {
		int table;
		const char* name;
		lua_CFunction hook;
	};
	const Wrap wraps[] = {
		{top + 1, "getmetatable", _getmetatableHook},
		{top + 2, "getmetatable", _getmetatableHook},
		{top + 2, "setmetatable", _setmetatableHook},
		{top + 2, "getfenv", _getmetatableHook},
		{top + 2, "setfenv", _setfenvHook},
	};
	for (const Wrap& wrap : wraps) {
		if (!lua_istable(L, wrap.table)) continue;
		lua_getfield(L, wrap.table, wrap.name);
		if (lua_iscfunction(L, -1)) {
			lua_pushcclosure(L, wrap.hook, 1);
			lua_setfield(L, wrap.table, wrap.name);
		} else {
			lua_pop(L, 1);
		}
	}
	lua_settop(L, top);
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

/// Lua type: KOVALuaObject

/// Lua: object:getClass() -> class: table
/// The object's class table (the one extend made, for objects of an extended class).
/// Return: class: the object's class table
int KOVALuaObject::_getClass(lua_State* L) {
	KOVA_LUA_SETUP(KOVALuaObject, "U")
	self->PushClassTable(state);
	return 1;
}

/// Lua: object:getClassName() -> name: string
/// The name of the object's class ("KOVAProp", or the name given to extend).
/// Return: name: the name of the object's class
int KOVALuaObject::_getClassName(lua_State* L) {
	KOVA_LUA_SETUP(KOVALuaObject, "U")
	state.PushString(self->GetClassName());
	return 1;
}

/// Lua: object:setInterface(interface: table) -> nil
/// Gives this one object another method table (its methods are looked up there from now
/// on); a value that is not a table is ignored.
/// Param: interface: the method table this object uses from now on
int KOVALuaObject::_setInterface(lua_State* L) {
	KOVA_LUA_SETUP(KOVALuaObject, "U")
	if (lua_istable(L, 2)) self->ReplaceInterface(state, 2);
	return 0;
}

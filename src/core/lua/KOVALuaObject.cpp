// KOVALuaObject.cpp: binding objects to userdata, ownership between native code and the Lua
// collector, held objects and locals, and the object's own Lua methods. The making of an
// object's own tables is in KOVALuaObjectTables.cpp, the functions the runtime wraps in
// KOVALuaObjectHooks.cpp, the blocks that name no object in KOVALuaObjectDeadBlocks.cpp.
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

KOVALuaObject::KOVALuaObject() {
	RTTI_BEGIN(KOVALuaObject)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
	if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) runtime->TrackObject(this);
}

KOVALuaObject::~KOVALuaObject() {
	if (KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>()) {
		runtime->ForgetCreationTrace(this);
		if (!mUserdata.IsEmpty()) OrphanUserdata();
		runtime->UntrackObject(this);
	}
	ClearCell();  // also while the runtime goes: its pool outlives the state's last finalizer
	// The references reset themselves as members.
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
	runtime->Blocks().Insert(block);
	int userdata = lua_gettop(L);

	// The class's shared metatable until F and P are needed (a singleton keeps the strong
	// field table its class gave it: its held objects live there).
	bool strongFieldTable = !mFieldTable.IsEmpty() && !mFieldTable.IsWeak();
	if (!strongFieldTable && classObject && classObject->PushObjectMetatable(state)) {
		lua_setmetatable(L, userdata);  // the userdata is on top again
		mTables = Tables::WAITING;
	} else {
		// No script has the userdata yet: what runs inside the allocation cannot reach it.
		lua_settop(L, userdata);
		PushNewOwnTables(state);
		InstallOwnTables(state, userdata, 0);
		lua_settop(L, userdata);
	}
	return mUserdata.Assign(state, userdata, StrongCount() == 0);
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
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (runtime && runtime->IsTraceTracking()) runtime->RecordCreationTrace(object);
	return true;
}

void KOVALuaObject::Unbind() {
	ClearCell();
	mTables = Tables::OWN;
	EraseLocal(mHeldObjects);
	// Mostly empty here (the collector took the userdata, no tables were made): no call then.
	if (!mUserdata.IsEmpty()) mUserdata.Reset();
	if (!mFieldTable.IsEmpty()) mFieldTable.Reset();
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
	bool wasBound = !mUserdata.IsEmpty();
	if (mUserdata.Push(state)) return;
	// nil is pushed: it stays while the state closes, when nothing can be bound.
	if (!KOVALuaRuntime::GetOpen()) return;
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

//----------------------------------------------------------------//
// Held objects and locals

void KOVALuaObject::RetainHeldObject(KOVALuaObject* object, KOVALuaObject* replacing) {
	if (!object) return;
	object->AddRef();
	if (mFieldTable.IsEmpty() && mTables == Tables::OWN) return;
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
	if (mTables != Tables::OWN && HoldInEnvironment(state, held)) return;
	if (!PushHeldObjects(state, true)) return;
	lua_pushvalue(L, held);
	lua_pushvalue(L, held);
	lua_rawset(L, -3);
}

void KOVALuaObject::ReleaseHeldObject(KOVALuaObject* object) {
	if (!object) return;
	if (!mHeldObjects.IsEmpty() || HoldsInStandIn()) {
		if (KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen()) {
			KOVALuaStateGuard state = runtime->AcquireState();
			lua_State* L = state;
			// Only a userdata the table still reaches can be in it: no rebinding here.
			if (mTables == Tables::HELD_SHARED) {
				LeaveSharedStandIn(state, object);
			} else if (PushHeldObjects(state, false) && object->mUserdata.Push(state)) {
				lua_pushnil(L);
				lua_rawset(L, -3);
				if (mTables != Tables::OWN) ShareStandIn(state, lua_gettop(L));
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

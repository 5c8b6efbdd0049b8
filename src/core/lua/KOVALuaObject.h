// KOVALuaObject.h: virtual base of every engine object Lua can see. Binds the object to
// one userdata at a time with the chain userdata -> field table -> private table ->
// interface table (the first two made on first use), decides with the object base whether
// Lua or native code keeps it alive, holds other objects on Lua's behalf, and turns a
// userdata whose object died into a stub that reports every access.
#pragma once
#include <core/registry/KOVAObjectBase.h>
#include <core/lua/KOVALuaArgs.h>
#include <core/lua/KOVALuaRef.h>
#include <core/lua/KOVALuaState.h>
#include <core/lua/KOVALuaBindingCell.h>
#include <core/lua/KOVALuaBlockSet.h>
#include <cstddef>
#include <cstdint>

class KOVALuaClassBase;
class KOVALuaStateGuard;
class KOVASerializer;
class KOVADeserializer;

/// A key into an object's private table (from the Lua reference mechanism on that table);
/// -2 when empty. The owning object clears its locals.
class KOVALuaLocal {
	friend class KOVALuaObject;
	int mRef = -2;

public:
	bool IsEmpty() const { return mRef == -2; }
	int GetRef() const { return mRef; }
};

/// The bytes of an engine userdata (see KOVALuaObject::IsEngineUserdata): its cell and
/// the process's seal. Scripts can neither read nor write them.
struct KOVALuaUserdataBlock {
	/// Never null: the block's own cell, or KOVALuaCellPool::Empty() once it gave it back.
	KOVALuaBindingCell* mCell;
	uintptr_t mSeal;
};

/// The bytes of a singleton global's userdata (KOVALuaObject::PushSingletonHandle): the
/// singleton itself and the complement of the seal. The same size as an object's block.
struct KOVALuaHandleBlock {
	KOVALuaObject* mSingleton;  ///< lives as long as the context's globals
	uintptr_t mSeal;
};
static_assert(sizeof(KOVALuaHandleBlock) == sizeof(KOVALuaUserdataBlock), "one size, told apart by the seal");

// States of an object's userdata block (the one place they are written). A block is made
// live by KOVALuaObject::BindToNewUserdata and never returns to an earlier state.
//
// | state   | cell's object | cell's type | methods | moved on by                                 |
// |---------|---------------|-------------|---------|---------------------------------------------|
// | live    | the object    | the object  | run     | (start)                                     |
// | retired | the object    | null        | refused | _gc called by a script on a block the       |
// |         |               |             |         | object's reference still holds              |
// | cleared | null          | null        | refused | the object: bound anew (BindToNewUserdata), |
// |         |               |             |         | unbound by the collector's _gc, or destroyed|
// |         |               |             |         | (a block freed without _gc: unbound at the  |
// |         |               |             |         | state's close, deleted if nothing holds it) |
// | spent   | (Empty(): null, no pool)    | refused | _gc on a cleared block, or right after it   |
// |         |               |             |         | unbound the object: the cell goes back      |
//
// live and retired go to cleared (and on to spent) only through the object, which reaches
// its cell through its own pointer (mCell), never through Lua tables: so whatever a script
// does with a block (keep it from its own finalizer, give it another metatable, strip the
// tables around it), a block never names a dead object, and a refused block gets the same
// answer as a foreign value. A block Lua frees without the engine's finalizer (a script
// replaced or removed it) stays live or retired in name: its cell stays with its pool, and
// its object bound, until the state closes (KOVALuaCellPool::Reclaim), which then unbinds
// the object and deletes it when nothing native holds it, as the finalizer would have.

// Own tables on demand. A new userdata of a class built by the factory gets its class's
// shared object metatable S and no tables of its own: S."__index" is a hidden table that
// answers the field table's metamethod names as a field table does and passes every other
// key on to the interface table; S holds the field table's metamethods themselves. F and P
// are made, and F installed as the userdata's metatable, the first time anything needs them:
// a script stores a field, reads the metatable (getmetatable and debug.getmetatable, which
// the runtime wraps) or sets one (debug.setmetatable), reads or sets the environment
// (debug.getfenv, debug.setfenv, wrapped too), or native code asks for F or P (locals,
// setInterface, serialisation, extend). Objects it holds meanwhile are kept in a table that
// stands in as the userdata's environment and moves into P with the rest; objects that hold
// just one and the same object (props showing one deck) share that table, and one that holds
// a second object or makes its tables takes a copy of it. So a script sees
// the same chain, identities and answers as if they had come with the userdata. (One
// difference: reading the key "__index" through an object whose tables are not made yet
// gives nil, not its field table.)
//
// Tables several userdata wear at once (S, and the dead blocks' metatable D below) carry a
// hidden mark, and no script is handed one or has a field stored into one, whatever the
// route:
// - Making the tables allocates first and decides after: a collection step inside the
//   allocation can run finalizers, whose scripts may ask for the same tables (they are made
//   then, and the first maker keeps them), take the userdata off S, or raise an error (which
//   leaves S on the userdata and the object waiting for its tables). The userdata is taken
//   off S in one step that runs no Lua, together with mTables.
// - A block that wears a shared table but can have no tables of its own (its object is gone,
//   or the collector let go of it and its finalizer is pending, as when another finalizer
//   resurrects it) answers as a dead object: the wrapped functions give it a dead metatable
//   of its own before they read or replace its metatable or environment, and a field stored
//   into it reports the missing instance and lands nowhere.
// - A block the engine's finalizer spends while it wears S, and the userdata of an object
//   native code destroyed, wear D: every access reports the missing instance.
// The debug library's registry and upvalues reach S and D, as they reach the interface
// tables; whatever a script does to them, a userdata that no longer wears S when its tables
// are needed is treated as one whose field table a script replaced, and the block states
// above hold as before.

class KOVALuaObject : public virtual KOVAObjectBase {
	friend class KOVALuaClassBase;
	friend class KOVALuaCellPool;

	/// What the object's userdata wears while its own tables wait to be made, in one field,
	/// so that no combination can disagree with the userdata. Only WAITING and the two
	/// stand-in states wear the class's shared object metatable; each state moves on only
	/// where the userdata changes with it, in a step that runs no Lua.
	enum class Tables : uint8_t {
		/// Not waiting: unbound, or bound with F and P made (or with a metatable a script gave
		/// the userdata through the debug library, treated as a replaced field table).
		OWN,
		/// Wears the shared metatable (F and P not made yet, MakeOwnTables); its environment
		/// is its first one.
		WAITING,
		/// Waiting, and its environment is a held-objects table of its own (its first
		/// environment kept under a private key), which moves into P with the tables.
		HELD_IN_ENVIRONMENT,
		/// Waiting, and its environment is a held-objects table shared by every object that
		/// holds exactly the same one object and had the same first environment
		/// (HoldInEnvironment): never written while shared, it is copied when the object
		/// holds a second one or makes its tables.
		HELD_SHARED,
	};

	KOVALuaLocal mHeldObjects;
	KOVALuaRef mFieldTable;  ///< weak for bound objects, strong for singletons
	Tables mTables = Tables::OWN;
	/// True while the userdata's environment holds the held objects (a stand-in, shared or not).
	bool HoldsInStandIn() const { return mTables == Tables::HELD_IN_ENVIRONMENT || mTables == Tables::HELD_SHARED; }
	KOVALuaRef mUserdata;
	/// The cell of the block this object is bound to (live or retired); null while unbound.
	/// Lifetime: the runtime's cell pool keeps the cell while this points at it, and clears
	/// this before it frees its cells (when the state has closed).
	KOVALuaBindingCell* mCell = nullptr;

	void OrphanUserdata();
	/// Clears the cell: the block, wherever a script keeps it, names nothing from now on.
	void ClearCell();
	/// Forgets the userdata: clears the cell, erases the held-objects table, resets both references.
	void Unbind();
	/// The metamethods a field table answers besides "__index" (the table itself); the
	/// class's shared object metatable holds one closure of each for all its objects, and a
	/// script may not store a field under these names (the one list of them).
	struct Metamethod {
		const char* mName;
		lua_CFunction mFunction;
	};
	static const Metamethod sFieldTableMetamethods[3];
	/// True for a key a script may not store on a field table or singleton class table.
	static bool IsReservedField(lua_State* L, int idx);

	/// Sets F."__index" and the field table's metamethods on the table at idx (shared with
	/// the class's object metatable when it has one).
	void InstallFieldTableMetamethods(KOVALuaState& state, int idx);
	/// Pushes a new F whose metatable is a new P (its metatable and "__index" the interface
	/// table). Allocates, so finalizers may run inside.
	void PushNewOwnTables(KOVALuaState& state);
	/// Makes F (on top, from PushNewOwnTables) the userdata's field table: keeps the weak
	/// reference, moves the held objects from a stand-in environment into P (a shared one's
	/// into spare, a new empty table made beforehand; 0 when the stand-in is not shared),
	/// installs F and leaves the waiting states. Pops F. Runs no Lua and steps no collection.
	void InstallOwnTables(KOVALuaState& state, int userdata, int spare);
	/// Makes F and P for the userdata at idx when it is the object's own and still wears its
	/// class's shared metatable, and installs F. Nothing is made for a userdata that is not
	/// the object's (still pending), nor for one that no longer wears the shared metatable
	/// (treated as one whose field table a script replaced).
	void MakeOwnTables(KOVALuaState& state, int idx);
	/// Makes F and P when they are not made yet and the userdata still lives.
	void AffirmOwnTables(KOVALuaState& state);
	/// Makes the own tables of the object whose userdata (live or retired) is at idx, when it
	/// wears its class's shared metatable. False when the value at idx is an engine userdata
	/// that still wears a table other userdata wear (it names no object, or its object cannot
	/// take it back): it then gets a dead metatable of its own.
	static bool SettleArgument(lua_State* L, int idx);
	/// The hooks' common end: settles argument 1, then calls the original (upvalue 1) with
	/// every argument and returns all it returns.
	static int CallOriginalWithOwnTables(lua_State* L);
	/// True when the value at idx has a metatable that several userdata may wear at once.
	static bool WearsSharedTable(lua_State* L, int idx);
	/// Pushes a new metatable of a block that names no object: "__index", "__newindex" and
	/// "__tostring" report the missing instance, "__gc" gives back the block's cell. The one
	/// shared by the state's dead blocks (PushDeadMetatable) is marked shared.
	static void PushNewDeadMetatable(lua_State* L, bool shared);
	/// Pushes the state's shared dead metatable D (nil before PrepareState).
	static void PushDeadMetatable(lua_State* L);
	/// From the finalizer, while the runtime is open: when the userdata at 1, object's, still
	/// wears the shared metatable of object's class, it wears D from now on (true). False,
	/// with nothing changed, when it wears anything else.
	static bool LeaveClassMetatable(lua_State* L, KOVALuaObject* object);
	/// Pushes a new shared object metatable S for a class whose interface table is at idx.
	static void PushNewClassMetatable(KOVALuaState& state, int interfaceIdx);
	/// Pushes the held-objects table: from P (made there when create), or the object's own
	/// stand-in environment while it has no tables; nil (false) when there is none, and for a
	/// shared stand-in (never written through here).
	bool PushHeldObjects(KOVALuaState& state, bool create);
	/// Keeps the userdata at held reachable from this object's while the object waits for its
	/// tables: the first one held through the table every object holding just that one shares
	/// (found in the state's weak cache of them, or made and put there), more through a copy
	/// of it. False when the object has its tables by now (P holds it then). Allocates only
	/// before it decides: finalizers that run inside may change anything here.
	bool HoldInEnvironment(KOVALuaState& state, int held);
	/// After a release from the object's own stand-in at standIn: when it holds just one
	/// object now and the table other holders of that one share (same first environment) is
	/// in the cache, the object wears that instead. Allocates nothing.
	void ShareStandIn(KOVALuaState& state, int standIn);
	/// Pushes the stand-in in the cache at cache that objects holding just the userdata at
	/// held, from the first environment at env, share (true); else pushes nothing. Allocates
	/// nothing.
	static bool PushCachedStandIn(lua_State* L, int cache, int held, int env);
	/// While the object holds object's userdata through a shared stand-in: its first
	/// environment comes back. Allocates nothing.
	void LeaveSharedStandIn(KOVALuaState& state, KOVALuaObject* object);
	static int _getmetatableHook(lua_State* L);
	static int _setmetatableHook(lua_State* L);
	static int _setfenvHook(lua_State* L);

protected:
	/// Count 0: a bound object weakens its userdata (Lua decides), an unbound one dies.
	void AfterDropRef(uint32_t strongCount) override;
	void AfterAddRef(uint32_t strongCount) override;

	static int _gc(lua_State* L);
	static int _tostring(lua_State* L);
	static int _newindex(lua_State* L);
	static int _missingInstance(lua_State* L);
	static int _getClass(lua_State* L);
	static int _getClassName(lua_State* L);
	static int _setInterface(lua_State* L);

public:
	KOVALuaObject();
	~KOVALuaObject() override;

	//----------------------------------------------------------------//
	// Class hooks (every Lua-visible class overrides the first three; the DECL macros
	// of KOVALuaFactoryClass.h and KOVALuaSingletonClass.h write GetClassObject and
	// GetClassName).
	virtual KOVALuaClassBase* GetClassObject();
	/// Constants and class functions into the class table on top of the stack.
	virtual void FillClassTable(KOVALuaState& state);
	/// Lua methods into the interface table on top of the stack. A subclass calls its
	/// bases' FillMethodTable first (not this one: the class builder registers the base
	/// methods "getClass", "getClassName" and "setInterface" itself).
	virtual void FillMethodTable(KOVALuaState& state);
	/// Serialisation hooks: read or write members from or into the table on top.
	virtual void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer);
	virtual void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer);

	//----------------------------------------------------------------//
	// Binding and pushing
	/// Creates the userdata and its chain, leaves it on top; true when the reference was kept.
	/// A block the object was bound to before and that still lives (its finalizer was replaced
	/// and it was kept) stops naming the object. While the state closes no reference can be
	/// kept, so nothing is bound: nil is pushed and the result is false.
	bool BindToNewUserdata(KOVALuaState& state);
	/// The one way to hand a script an object native code has just made: binds and pushes it
	/// (or pushes the userdata a holder that retained it bound) and records its creation
	/// trace. While the state closes nothing is bound: nil is pushed, the result is false, and
	/// an object nothing holds is deleted (it must not be touched then).
	static bool PushNewObject(KOVALuaState& state, KOVALuaObject* object);
	/// Pushes the userdata, binding a new one when needed. Not for a new object that nothing
	/// holds (PushNewObject; debug and sanitizer builds stop on one).
	void PushBoundUserdata(KOVALuaState& state);
	/// A guard on the runtime's main state with the userdata pushed into it.
	void AcquireStateAndPush(KOVALuaStateGuard& state);
	/// Keeps the userdata alive for native code until the strong count next drops to 0.
	void MakeUserdataRefStrong();
	bool IsBound() const { return !mUserdata.IsEmpty(); }
	bool HasFieldTable() const { return !mFieldTable.IsEmpty(); }
	/// Pushes F (nil when it is gone); makes F and P first when they are not made yet.
	void PushFieldTable(KOVALuaState& state);
	/// Pushes P (nil when it is gone); makes F and P first when they are not made yet.
	void PushPrivateTable(KOVALuaState& state);
	void PushClassTable(KOVALuaState& state);
	bool HasSingletonClass();

	//----------------------------------------------------------------//
	// Held objects and locals
	/// Adds a strong reference to object and, when this object is bound, keeps the
	/// object's userdata reachable from this one's. An unbound holder keeps only the object,
	/// not its userdata (nor the fields scripts stored on it): a holder native code has just
	/// made is bound first (PushNewObject, or held by a bound one). Null does nothing.
	/// replacing: an object the caller releases right after (a setter's old value): while
	/// this object holds just that one through a shared stand-in, it lets go of it first, so
	/// that the new one's shared table takes its place without a copy made in between.
	void RetainHeldObject(KOVALuaObject* object, KOVALuaObject* replacing = nullptr);
	/// Undoes RetainHeldObject (may destroy the object). Null does nothing.
	void ReleaseHeldObject(KOVALuaObject* object);
	void SetLocalValue(KOVALuaState& state, int idx, KOVALuaLocal& local);
	bool PushLocalValue(KOVALuaState& state, KOVALuaLocal& local);
	void EraseLocal(KOVALuaLocal& local);
	/// The table at idx becomes the private table's metatable and "__index".
	void ReplaceInterface(KOVALuaState& state, int idx);
	/// Prepares a new state: makes its dead blocks' metatable and the cache of shared stand-in
	/// environments, and wraps getmetatable,
	/// debug.getmetatable, debug.setmetatable, debug.getfenv and debug.setfenv so that they
	/// make an object's own tables before they read or replace its metatable or environment.
	static void PrepareState(KOVALuaState& state);
	/// True while the object's userdata wears its class's shared metatable (tests).
	bool HasOwnTablesPending() const { return mTables != Tables::OWN; }
	/// True when the value at idx is the userdata the object's reference holds: not a block the
	/// collector let go of (whose finalizer is pending, and which another finalizer may have
	/// kept).
	bool HoldsUserdata(KOVALuaState& state, int idx);
	/// The table at idx becomes the object's field table (used by the deserializer). A table
	/// that has a metatable is refused (false): every object's field table has one, its
	/// private table, so no object takes another's.
	bool AdoptFieldTable(KOVALuaState& state, int idx);

	//----------------------------------------------------------------//
	// Telling engine userdata from any other
	//
	// An engine userdata's block is a KOVALuaUserdataBlock: its cell and the process's seal.
	// Scripts can reach an engine userdata's environment and metatable through the debug
	// library and put them on any other userdata, but they can neither read nor write a
	// block's bytes, nor change its size: so only the block is trusted, never what hangs off
	// it.

	/// True when the userdata at idx is an engine object's (made by BindToNewUserdata), in
	/// any state: io files, other libraries' userdata, proxies and singleton globals are not.
	static bool IsEngineUserdata(lua_State* L, int idx) {
		return lua_type(L, idx) == LUA_TUSERDATA && GetSealedBlock(L, idx, sObjectSeal);
	}
	/// The object of the full userdata at idx when it is a live engine userdata, else null
	/// (also once the block was retired, cleared or spent). Only for a value known to be a
	/// full userdata.
	static KOVALuaObject* GetEngineObject(lua_State* L, int idx) {
		KOVALuaUserdataBlock* block = GetSealedBlock(L, idx, sObjectSeal);
		return block && block->mCell->mType ? block->mCell->mObject : nullptr;
	}
	/// The object of the value at idx, as its type records see it, when it is a live engine
	/// userdata, else null: any value, read with two calls into Lua and no type query. A
	/// light userdata has no block (its length reads 0), so the size check also tells a full
	/// userdata from a light one. The method prologue's first read of self.
	static RTTIBase* GetEngineTypeOfAny(lua_State* L, int idx) {
		void* data = lua_touserdata(L, idx);
		if (!data || lua_objlen(L, idx) != sizeof(KOVALuaUserdataBlock)) return nullptr;
		auto* block = static_cast<KOVALuaUserdataBlock*>(data);
		return block->mSeal == sObjectSeal ? block->mCell->mType : nullptr;
	}
	/// GetEngineTypeOfAny's answer for a value of a C function's argument row (KOVALuaArgs),
	/// read without a call into Lua.
	static RTTIBase* GetEngineTypeOfRow(uint64_t value) {
		uint32_t length = 0;
		void* data = KOVALuaArgs::GetUserdata(value, length);
		if (!data || length != sizeof(KOVALuaUserdataBlock)) return nullptr;
		auto* block = static_cast<KOVALuaUserdataBlock*>(data);
		return block->mSeal == sObjectSeal ? block->mCell->mType : nullptr;
	}
	/// GetEngineTypeOfAny's answer for the block a compiled call (KOVALuaCompiledCalls) was
	/// handed for self: any pointer the FFI made of what the script passed (an io file's FILE,
	/// a string buffer's bytes, a light userdata's address, anything else's block). Nothing is
	/// read at it unless blocks, the set of the state's live object blocks, holds it.
	static RTTIBase* GetEngineTypeOfBlock(const KOVALuaBlockSet& blocks, const void* block) {
		if (!blocks.Contains(block)) return nullptr;
		auto* known = static_cast<const KOVALuaUserdataBlock*>(block);
		return known->mSeal == sObjectSeal ? known->mCell->mType : nullptr;
	}
	/// Pushes a singleton global's userdata: a block sealed apart from objects' blocks (its
	/// finalizer, methods and the prologue never take it for an object), with no metatable.
	static void PushSingletonHandle(KOVALuaState& state, KOVALuaObject* singleton);
	/// The singleton behind the value at idx when it is a userdata that PushSingletonHandle
	/// made, else null.
	static KOVALuaObject* GetSingletonHandleObject(lua_State* L, int idx) {
		if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
		auto* block = reinterpret_cast<KOVALuaHandleBlock*>(GetSealedBlock(L, idx, ~sObjectSeal));
		return block ? block->mSingleton : nullptr;
	}

private:
	/// A random word drawn once per process; objects' blocks carry it, singleton handles
	/// its complement.
	static const uintptr_t sObjectSeal;
	/// Its address keys the first environment in a stand-in environment (Tables::HELD_IN_ENVIRONMENT).
	static char sEnvironmentKey;
	/// Its address keys the mark of a table several userdata wear at once (S and D).
	static char sSharedTableKey;
	/// Its address keys the state's shared dead metatable D in the registry.
	static char sDeadMetatableKey;
	/// Its address keys the state's cache of shared stand-in environments in the registry:
	/// held userdata -> the one its holders share, weak both ways (it keeps nothing alive).
	static char sSharedHeldKey;

	/// The block of the full userdata at idx when it has a block's size and carries seal,
	/// else null. The size is checked first: a smaller block is never read.
	static KOVALuaUserdataBlock* GetSealedBlock(lua_State* L, int idx, uintptr_t seal) {
		if (lua_objlen(L, idx) != sizeof(KOVALuaUserdataBlock)) return nullptr;
		auto* block = static_cast<KOVALuaUserdataBlock*>(lua_touserdata(L, idx));
		return block->mSeal == seal ? block : nullptr;
	}
};

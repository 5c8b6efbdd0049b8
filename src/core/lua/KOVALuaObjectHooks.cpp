// KOVALuaObjectHooks.cpp: what a script reaches of an object's metatable: the field table's
// store and the functions the runtime wraps (getmetatable, debug.getmetatable,
// debug.setmetatable, debug.getfenv, debug.setfenv), which make an object's own tables before
// they read or replace its metatable or environment, and never hand out a shared table.
#include <core/lua/KOVALuaObject.h>

bool KOVALuaObject::SettleArgument(lua_State* L, int idx) {
	if (lua_type(L, idx) != LUA_TUSERDATA) return true;
	KOVALuaUserdataBlock* block = GetSealedBlock(L, idx, sObjectSeal);
	if (!block) return true;
	// Live or retired: a retired block still wears what its object gave it. An object that
	// waits for no tables wears its own (or a script's): only another block can wear S.
	if (KOVALuaObject* object = block->mCell->mObject) {
		if (object->mTables == Tables::OWN) return true;
		KOVALuaState state(L);
		object->MakeOwnTables(state, idx);
		if (object->mTables == Tables::OWN) return true;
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

//----------------------------------------------------------------//
// --- Lua binding ---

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

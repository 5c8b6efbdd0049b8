// KOVALuaClass.cpp: building a class's Lua tables and the "extend" mechanism that derives
// new classes (and singleton aliases) from Lua.
#include <core/lua/KOVALuaClass.h>
#include <core/lua/KOVALuaCompiledCalls.h>
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaStateGuard.h>

KOVALuaClassBase::KOVALuaClassBase() {
	RTTI_BEGIN(KOVALuaClassBase)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

KOVALuaClassBase::~KOVALuaClassBase() {
	mClassTable.Reset();
	mInterfaceTable.Reset();
	if (KOVALuaRuntime* runtime = KOVALuaRuntime::GetOpen()) {
		lua_State* L = runtime->GetMainState();
		luaL_unref(L, LUA_REGISTRYINDEX, mObjectMetatableRef);
	}
}

/// Lua type: KOVALuaObject
/// Area: Core
/// The base of every engine object and class a script makes: each object has the methods
/// getClass, getClassName and setInterface, and each class table new, extend, getClassName
/// and getInterfaceTable. Objects are userdata; fields a script sets on one are kept in its
/// metatable, so a field named like a metamethod (__call, __len, __eq, __add...) acts as one
/// for that object, except __index, __newindex, __gc, __tostring, __mode and __metatable, which
/// are ignored: they would cut the object off its methods, its finalizer or its text form,
/// make the table weak, or hide it from getmetatable.
/// While the JIT is on, the methods a game calls for every object of every frame (a transform's setters, adders and getters of its location, pivot, rotation and scale; a vertex buffer's writeFloat and writeColor32) are Lua functions compiled into the calling code, so debug.getinfo reports them as Lua functions; they behave as the C functions they stand for.
/// Made by: the new() of any class (KOVAProp.new())
/// Example:
///     KOVAProp.extend("Ship", function(interface, class, superInterface)
///         function interface:fire() print("bang", self:getClassName()) end
///     end)
///     local ship = Ship.new()
///     ship:fire()

/// Lua: KOVALuaObject.new() -> object: KOVALuaObject?
/// Makes an object of the class. Classes whose objects only the engine makes (sensors,
/// arbiters, tasks) log the "new is unsupported" message and return nothing; on a class made
/// by extend, the parent's new with the extended interface.
/// Return: object: the new object; nothing for classes whose objects only the engine makes

/// Lua: KOVALuaObject.getClassName() -> name: string
/// The class's name ("KOVAProp"); on a class made by extend, the name it was given.
/// Return: name: the class's name, or the name given to extend

void KOVALuaClassBase::BuildFactoryTables(KOVALuaObject* prototype, KOVALuaState& state) {
	lua_State* L = state;
	int top = lua_gettop(L);

	// Interface table I: the base methods, then the class's.
	lua_newtable(L);
	static const luaL_Reg baseMethods[] = {
		{"getClass", KOVALuaObject::_getClass},
		{"getClassName", KOVALuaObject::_getClassName},
		{"setInterface", KOVALuaObject::_setInterface},
		{nullptr, nullptr},
	};
	luaL_register(L, nullptr, baseMethods);
	prototype->FillMethodTable(state);
	mInterfaceTable.AssignStrong(state, -1);
	int interfaceTable = lua_gettop(L);

	// The shared object metatable the class's new userdata wear.
	KOVALuaObject::PushNewClassMetatable(state, interfaceTable);
	luaL_unref(L, LUA_REGISTRYINDEX, mObjectMetatableRef);  // none before (a negative key is ignored)
	mObjectMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
	lua_settop(L, top);

	// Class table C: "new" and "getClassName", then the class's (which may replace "new").
	lua_newtable(L);
	int classTable = lua_gettop(L);
	FillClassFunctions(state);
	prototype->FillClassTable(state);
	lua_settop(L, classTable);

	lua_pushvalue(L, classTable);
	mInterfaceTable.Push(state);
	lua_pushcclosure(L, _deriveClass, 2);
	lua_setfield(L, classTable, "extend");

	mInterfaceTable.Push(state);
	lua_pushcclosure(L, _getInterfaceTable, 1);
	lua_setfield(L, classTable, "getInterfaceTable");

	mClassTable.AssignStrong(state, classTable);
	lua_pushvalue(L, classTable);
	lua_setglobal(L, prototype->GetClassName());
	lua_settop(L, top);
}

/// Lua type: KOVALuaSingleton
/// Area: Core
/// The base of the engine's singletons (KOVASim, KOVAGfxDevice, KOVAFileSystem...): one
/// global userdata per context whose functions are called with a dot. Fields a script sets
/// on a singleton are stored in its class table, which is its metatable too: a field replaces
/// a function of the same name, and one named like a metamethod acts as one, except the six
/// names an object ignores (__index, __newindex, __gc, __tostring, __mode, __metatable).
/// Example:
///     print(KOVASim.getClassName())   --> KOVASim

/// Lua: KOVALuaSingleton.getClassName() -> name: string
/// The singleton's name ("KOVASim"); on a handle made by extend, the name it was given.
/// Return: name: the singleton's name, or the name given to extend

void KOVALuaClassBase::BuildSingletonTables(KOVALuaObject* singleton, KOVALuaState& state) {
	lua_State* L = state;
	int top = lua_gettop(L);

	KOVALuaObject::PushSingletonHandle(state, singleton);
	int userdata = lua_gettop(L);
	lua_newtable(L);
	int classTable = lua_gettop(L);
	FillClassFunctions(state);
	singleton->FillClassTable(state);
	lua_settop(L, classTable);

	lua_pushvalue(L, userdata);
	lua_pushvalue(L, classTable);
	lua_pushcclosure(L, _deriveSingleton, 2);
	lua_setfield(L, classTable, "extend");
	mClassTable.AssignStrong(state, classTable);

	// Fields scripts set on the global land in the class table.
	lua_pushvalue(L, classTable);
	lua_setfield(L, classTable, "__index");
	lua_pushcfunction(L, KOVALuaObject::_newindex);
	lua_setfield(L, classTable, "__newindex");
	lua_pushvalue(L, classTable);
	lua_setmetatable(L, userdata);

	lua_pushvalue(L, userdata);
	lua_setglobal(L, singleton->GetClassName());

	// The singleton's own field table (with an empty private table), held strongly, so it
	// can hold objects and locals like a bound object.
	if (singleton->mFieldTable.IsEmpty()) {
		lua_newtable(L);
		lua_newtable(L);
		lua_setmetatable(L, -2);
		singleton->mFieldTable.AssignStrong(state, -1);
	}
	lua_settop(L, top);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua type: KOVALuaObject
// Closure over a name: returns it (getClassName of an extended class).
int KOVALuaClassBase::_extendedName(lua_State* L) {
	lua_pushvalue(L, lua_upvalueindex(1));
	return 1;
}

// Closure over a class table: returns it (getClass of an extended class's objects).
int KOVALuaClassBase::_extendedClass(lua_State* L) {
	lua_pushvalue(L, lua_upvalueindex(1));
	return 1;
}

/// Lua: KOVALuaObject.getInterfaceTable() -> interface: table
/// The table of methods the class's objects share; functions added to it become methods of
/// every object of the class, made before or after.
/// Return: interface: the method table the class's objects share
int KOVALuaClassBase::_getInterfaceTable(lua_State* L) {
	lua_pushvalue(L, lua_upvalueindex(1));
	return 1;
}

/// Lua: KOVALuaObject.extend(name: string, [initializer: fun(interface: table, class: table, superInterface: table, superClass: table)]) -> nil
/// Sets the global `name` to a new class: a copy of this class table whose new() makes
/// objects of this class with a copy of its interface; the initializer adds or replaces
/// methods and class functions. A name that is not a string does nothing.
/// Param: name: the name of the global the new class is stored in
/// Param: initializer: called with the new interface and class tables and the parent's, to add or replace methods and class functions; absent adds none
int KOVALuaClassBase::_deriveClass(lua_State* L) {
	KOVALuaState state(L);
	if (lua_type(L, 1) != LUA_TSTRING) return 0;
	lua_settop(L, 2);
	lua_pushvalue(L, lua_upvalueindex(1));
	const int superClass = 3;
	lua_pushvalue(L, lua_upvalueindex(2));
	const int superInterface = 4;

	state.PushTableCopy(superClass);
	int classTable = lua_gettop(L);
	state.PushTableCopy(superInterface);
	int interfaceTable = lua_gettop(L);
	if (!lua_istable(L, classTable) || !lua_istable(L, interfaceTable)) return 0;
	KOVALuaCompiledCalls::Track(state, interfaceTable);

	lua_pushvalue(L, 1);
	lua_pushcclosure(L, _extendedName, 1);
	lua_setfield(L, classTable, "getClassName");
	lua_pushvalue(L, 1);
	lua_pushcclosure(L, _extendedName, 1);
	lua_setfield(L, interfaceTable, "getClassName");
	lua_pushvalue(L, classTable);
	lua_pushcclosure(L, _extendedClass, 1);
	lua_setfield(L, interfaceTable, "getClass");

	lua_pushvalue(L, interfaceTable);
	lua_getfield(L, superClass, "new");
	lua_pushcclosure(L, _newExtended, 2);
	lua_setfield(L, classTable, "new");

	lua_pushvalue(L, classTable);
	lua_pushvalue(L, interfaceTable);
	lua_pushcclosure(L, _deriveClass, 2);
	lua_setfield(L, classTable, "extend");

	lua_pushvalue(L, interfaceTable);
	lua_pushcclosure(L, _getInterfaceTable, 1);
	lua_setfield(L, classTable, "getInterfaceTable");

	if (lua_isfunction(L, 2)) {
		lua_pushvalue(L, 2);
		lua_pushvalue(L, interfaceTable);
		lua_pushvalue(L, classTable);
		lua_pushvalue(L, superInterface);
		lua_pushvalue(L, superClass);
		state.ProtectedCall(4, 0);
	}

	lua_pushvalue(L, classTable);
	lua_setglobal(L, lua_tostring(L, 1));
	return 0;
}

// The new() of a class made by extend: the parent's new, with the extended interface.
int KOVALuaClassBase::_newExtended(lua_State* L) {
	KOVALuaState state(L);
	const int interfaceTable = lua_upvalueindex(1);
	const int superNew = lua_upvalueindex(2);
	if (!lua_isfunction(L, superNew)) return 0;
	lua_pushvalue(L, superNew);
	if (state.ProtectedCall(0, 1) != 0) return 0;
	int result = lua_gettop(L);
	if (KOVALuaObject* object = KOVALuaObject::IsEngineUserdata(L, result) ? KOVALuaObject::GetEngineObject(L, result) : nullptr) {
		object->AffirmOwnTables(state);
	}
	if (KOVALuaObject::IsEngineUserdata(L, result) && lua_getmetatable(L, result)) {
		if (lua_getmetatable(L, -1)) {  // the private table
			lua_pushvalue(L, interfaceTable);
			lua_setmetatable(L, -2);
			lua_pushvalue(L, interfaceTable);
			lua_setfield(L, -2, "__index");
		}
		lua_settop(L, result);
	}
	return 1;
}

/// Lua type: KOVALuaSingleton

/// Lua: KOVALuaSingleton.extend(name: string, [initializer: fun(class: table, superClass: table)]) -> nil
/// Sets the global `name` to a new handle on the same singleton with a copy of its class
/// table, which the initializer can change. A name that is not a string does nothing.
/// Param: name: the name of the global the new handle is stored in
/// Param: initializer: called with the new class table and the parent's, to change it; absent changes nothing
int KOVALuaClassBase::_deriveSingleton(lua_State* L) {
	KOVALuaState state(L);
	if (lua_type(L, 1) != LUA_TSTRING) return 0;
	lua_settop(L, 2);
	lua_pushvalue(L, lua_upvalueindex(1));
	const int superUserdata = 3;
	lua_pushvalue(L, lua_upvalueindex(2));
	const int superClass = 4;

	// A script can swap this upvalue (debug.setupvalue): only a singleton handle is read.
	KOVALuaObject* singleton = KOVALuaObject::GetSingletonHandleObject(L, superUserdata);
	if (!singleton) return 0;
	KOVALuaObject::PushSingletonHandle(state, singleton);
	int userdata = lua_gettop(L);
	state.PushTableCopy(superClass);
	int classTable = lua_gettop(L);
	if (!lua_istable(L, classTable)) return 0;

	lua_pushvalue(L, classTable);
	lua_setfield(L, classTable, "__index");
	lua_pushcfunction(L, KOVALuaObject::_newindex);
	lua_setfield(L, classTable, "__newindex");
	lua_pushvalue(L, 1);
	lua_pushcclosure(L, _extendedName, 1);
	lua_setfield(L, classTable, "getClassName");
	lua_pushvalue(L, userdata);
	lua_pushvalue(L, classTable);
	lua_pushcclosure(L, _deriveSingleton, 2);
	lua_setfield(L, classTable, "extend");

	if (lua_isfunction(L, 2)) {
		lua_pushvalue(L, 2);
		lua_pushvalue(L, classTable);
		lua_pushvalue(L, superClass);
		state.ProtectedCall(2, 0);
	}

	lua_pushvalue(L, classTable);
	lua_setmetatable(L, userdata);
	lua_pushvalue(L, userdata);
	lua_setglobal(L, lua_tostring(L, 1));
	return 0;
}

// KOVALuaClass.h: KOVALuaClassBase, the class object of a Lua class in one context. It
// keeps the class table and (for creatable classes) the interface table every instance's
// chain ends in, builds them and installs "extend". KOVALuaFactoryClass and
// KOVALuaSingletonClass derive from it.
#pragma once
#include <core/registry/KOVAObjectBase.h>
#include <core/lua/KOVALuaRef.h>
#include <core/lua/KOVALuaState.h>

class KOVALuaObject;

class KOVALuaClassBase : public virtual KOVAObjectBase {
	friend class KOVALuaObject;

protected:
	KOVALuaRef mClassTable;
	KOVALuaRef mInterfaceTable;
	/// Registry key (from the Lua reference mechanism) of the metatable the class's new
	/// userdata share until they need tables of their own (see KOVALuaObject.h); creatable
	/// classes only, LUA_NOREF before the tables are built. Kept in the registry itself, not
	/// in a reference store: every new object and every finalized one reads it.
	int mObjectMetatableRef = LUA_NOREF;

	static int _deriveClass(lua_State* L);
	static int _deriveSingleton(lua_State* L);
	static int _getInterfaceTable(lua_State* L);
	static int _newExtended(lua_State* L);
	static int _extendedName(lua_State* L);
	static int _extendedClass(lua_State* L);

	/// Builds a creatable class from a prototype object (see Publish of the factory).
	void BuildFactoryTables(KOVALuaObject* prototype, KOVALuaState& state);
	/// Builds a singleton class: the global is a userdata whose metatable is the class table.
	void BuildSingletonTables(KOVALuaObject* singleton, KOVALuaState& state);

public:
	KOVALuaClassBase();
	~KOVALuaClassBase() override;

	/// Puts "new" (factories) and "getClassName" into the table on top of the stack.
	virtual void FillClassFunctions(KOVALuaState& state) = 0;
	/// The singleton's Lua-object part (made on first use); null for creatable classes.
	virtual KOVALuaObject* GetSingletonObject() { return nullptr; }
	/// True for singleton classes (asks nothing of the registry).
	virtual bool IsSingletonClass() const { return false; }
	/// Builds the class's tables and sets its Lua global; once per class and context.
	virtual void Publish() = 0;

	bool IsPublished() const { return !mClassTable.IsEmpty(); }
	bool PushClassTable(KOVALuaState& state) { return state.PushRefValue(mClassTable); }
	bool PushInterfaceTable(KOVALuaState& state) { return state.PushRefValue(mInterfaceTable); }
	/// Pushes the shared object metatable; false (nil pushed) for a class that has none.
	bool PushObjectMetatable(KOVALuaState& state) {
		if (mObjectMetatableRef < 0) {
			lua_pushnil(state);
			return false;
		}
		lua_rawgeti(state, LUA_REGISTRYINDEX, mObjectMetatableRef);
		if (lua_type(state, -1) == LUA_TTABLE) return true;
		lua_pop(state, 1);
		lua_pushnil(state);
		return false;
	}
};

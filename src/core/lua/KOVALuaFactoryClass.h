// KOVALuaFactoryClass.h: the class object of a Lua class whose objects scripts create with
// "new", and KOVA_DECL_LUA_FACTORY, the declaration line such a class starts with.
#pragma once
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaClass.h>
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaRuntime.h>

template <typename TYPE>
class KOVALuaFactoryClass : public KOVALuaClassBase {
	static int _new(lua_State* L) {
		KOVALuaState state(L);
		KOVALuaObject::PushNewObject(state, static_cast<KOVALuaObject*>(new TYPE()));
		return 1;
	}

	static int _getClassName(lua_State* L) {
		lua_pushstring(L, TYPE::StaticClassName());
		return 1;
	}

public:
	KOVALuaFactoryClass() {
		RTTI_BEGIN(KOVALuaFactoryClass<TYPE>)
			RTTI_EXTEND(RTTIBase)
		RTTI_END
	}

	void FillClassFunctions(KOVALuaState& state) override {
		luaL_Reg regTable[] = {
			{"getClassName", _getClassName},
			{"new", _new},
			{nullptr, nullptr},
		};
		luaL_register(state, nullptr, regTable);
	}

	/// Builds the tables from a temporary TYPE on the stack (constructors must be cheap
	/// and free of side effects) and sets the global named TYPE::StaticClassName().
	void Publish() override {
		KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
		if (!runtime || !runtime->IsOpen()) return;
		KOVALuaStateGuard state = runtime->AcquireState();
		TYPE prototype;
		BuildFactoryTables(static_cast<KOVALuaObject*>(&prototype), state);
	}
};

/// Starts the declaration of a creatable Lua class (leaves access public):
///   class KOVAFoo : public virtual KOVALuaObject {
///   public:
///       KOVA_DECL_LUA_FACTORY(KOVAFoo)
#define KOVA_DECL_LUA_FACTORY(TYPE)                                                   \
public:                                                                               \
	static const char* StaticClassName() { return #TYPE; }                              \
	const char* GetClassName() const override { return #TYPE; }                         \
	KOVALuaClassBase* GetClassObject() override {                                       \
		return KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<TYPE>>();                   \
	}

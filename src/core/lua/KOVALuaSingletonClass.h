// KOVALuaSingletonClass.h: the class object of a Lua singleton (one instance per context,
// held by the globals registry), and KOVA_DECL_LUA_SINGLETON, the declaration line such a
// class starts with.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaClass.h>
#include <core/lua/KOVALuaObject.h>
#include <core/lua/KOVALuaRuntime.h>

template <typename TYPE>
class KOVALuaSingletonClass : public KOVALuaClassBase {
	static int _getClassName(lua_State* L) {
		lua_pushstring(L, TYPE::StaticClassName());
		return 1;
	}

public:
	KOVALuaSingletonClass() {
		RTTI_BEGIN(KOVALuaSingletonClass<TYPE>)
			RTTI_EXTEND(RTTIBase)
		RTTI_END
	}

	void FillClassFunctions(KOVALuaState& state) override {
		luaL_Reg regTable[] = {
			{"getClassName", _getClassName},
			{nullptr, nullptr},
		};
		luaL_register(state, nullptr, regTable);
	}

	bool IsSingletonClass() const override { return true; }

	KOVALuaObject* GetSingletonObject() override {
		return static_cast<KOVALuaObject*>(KOVAGlobals::AffirmGlobal<TYPE>());
	}

	/// Sets the global named TYPE::StaticClassName() to a userdata whose metatable is the
	/// class table; makes the singleton when the context does not hold it yet.
	void Publish() override {
		KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
		if (!runtime || !runtime->IsOpen()) return;
		KOVALuaStateGuard state = runtime->AcquireState();
		BuildSingletonTables(GetSingletonObject(), state);
	}
};

/// Starts the declaration of a Lua singleton class (leaves access public):
///   class KOVAFooMgr : public KOVAGlobalClass<KOVAFooMgr, KOVALuaObject> {
///   public:
///       KOVA_DECL_LUA_SINGLETON(KOVAFooMgr)
#define KOVA_DECL_LUA_SINGLETON(TYPE)                                                 \
public:                                                                               \
	static const char* StaticClassName() { return #TYPE; }                              \
	const char* GetClassName() const override { return #TYPE; }                         \
	KOVALuaClassBase* GetClassObject() override {                                       \
		return KOVAGlobals::AffirmGlobal<KOVALuaSingletonClass<TYPE>>();                 \
	}

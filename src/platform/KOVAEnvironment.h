// KOVAEnvironment.h: the environment singleton: values the host sets (screen size, dpi,
// device facts) live in its Lua class table, so scripts read them as fields of the global
// KOVAEnvironment; every change raises EVENT_VALUE_CHANGED with the key and the value.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <sim/nodes/KOVAGlobalEventSource.h>

class KOVAEnvironment : public KOVAGlobalClass<KOVAEnvironment, KOVAGlobalEventSource> {
	static int _generateGUID(lua_State* L);
	static int _getMACAddress(lua_State* L);
	static int _setValue(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAEnvironment)

	enum : uint32_t {
		EVENT_VALUE_CHANGED = 0,
	};

	/// "connectionType" values.
	enum : uint32_t {
		CONNECTION_TYPE_NONE = 0,
		CONNECTION_TYPE_WIFI = 1,
		CONNECTION_TYPE_WWAN = 2,
	};

	/// Operating-system brands scripts may compare with.
	enum : uint32_t {
		OS_BRAND_ANDROID = 0,
		OS_BRAND_IOS = 1,
		OS_BRAND_OSX = 2,
		OS_BRAND_LINUX = 3,
		OS_BRAND_WINDOWS = 4,
		OS_BRAND_UNAVAILABLE = 5,
	};

	KOVAEnvironment();
	~KOVAEnvironment() override;
	void FillClassTable(KOVALuaState& state) override;

	/// With a key and a value on top of the stack (key below value): class-table[key] = value,
	/// then the EVENT_VALUE_CHANGED listener, if any, is called with (key, value) under the
	/// protected call. Leaves key and value on the stack. Every set calls the listener, also
	/// when the value did not change.
	void SetValueFromStack(KOVALuaState& state);

	/// Sets a number value (through SetValueFromStack).
	template <typename TYPE>
	void SetValue(const char* key, TYPE value) {
		KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
		if (!runtime || !runtime->IsOpen()) return;
		KOVALuaStateGuard state = runtime->AcquireState();
		state.PushString(key);
		state.PushDouble((double)value);
		SetValueFromStack(state);
	}
	/// Sets a string value (nil, which removes the key, for null).
	void SetValue(const char* key, const char* value);
	void SetValue(const char* key, const std::string& value) { SetValue(key, value.c_str()); }
	/// Sets a boolean value.
	void SetValue(const char* key, bool value);

	/// Points the environment's type record and self pointer at the environment class.
	static void LinkRTTI(KOVAEnvironment* environment);
};

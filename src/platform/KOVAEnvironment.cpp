// KOVAEnvironment.cpp: environment values in the class table and the value-changed event.
#include <platform/KOVAEnvironment.h>
#include <core/lua/KOVABinding.h>
#include <core/strings/USDeviceId.h>

KOVAEnvironment::KOVAEnvironment() {
	RTTI_BEGIN(KOVAEnvironment)
		RTTI_EXTEND(KOVAGlobalEventSource)
	RTTI_END
}

KOVAEnvironment::~KOVAEnvironment() {}

void KOVAEnvironment::LinkRTTI(KOVAEnvironment* environment) {
	if (!environment) return;
	RTTIBase* base = static_cast<RTTIBase*>(environment);
	RTTIRecord& record = RTTIRecord::Get<KOVAEnvironment>();
	base->mRecord = &record;
	base->mSelf = static_cast<void*>(environment);
	record.AddLink<KOVAEnvironment, KOVAGlobalEventSource>();
	record.SealLinks();
}

void KOVAEnvironment::SetValueFromStack(KOVALuaState& state) {
	lua_State* L = state;
	if (state.Top() < 2) return;
	PushClassTable(state);
	if (lua_istable(L, -1)) {
		lua_pushvalue(L, -3);
		lua_pushvalue(L, -3);
		lua_rawset(L, -3);
	}
	lua_pop(L, 1);
	if (FetchListener(EVENT_VALUE_CHANGED, state)) {
		lua_pushvalue(L, -3);
		lua_pushvalue(L, -3);
		state.ProtectedCall(2, 0);
	}
}

void KOVAEnvironment::SetValue(const char* key, const char* value) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	state.PushString(key);
	state.PushString(value);
	SetValueFromStack(state);
}

void KOVAEnvironment::SetValue(const char* key, bool value) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	state.PushString(key);
	state.PushBool(value);
	SetValueFromStack(state);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVAEnvironment
/// Area: Platform
/// What the host knows of the machine and the game: values kept as fields of the global,
/// set by the host at start (those it cannot learn are left out) and by setValue, with an
/// event when one changes.
/// Event: EVENT_VALUE_CHANGED(key: string, value: any): a value was set (by the host or setValue)
/// Constants: CONNECTION_TYPE_NONE, CONNECTION_TYPE_WIFI, CONNECTION_TYPE_WWAN: values of connectionType
/// Constants: OS_BRAND_ANDROID, OS_BRAND_IOS, OS_BRAND_OSX, OS_BRAND_LINUX, OS_BRAND_WINDOWS, OS_BRAND_UNAVAILABLE: operating-system brand ids (osBrand itself holds the name, "Linux" here)
/// Field: connectionType: integer: the network connection, a CONNECTION_TYPE_ value (KOVA_NETWORK can set it)
/// Field: horizontalResolution: integer: the screen's width in pixels
/// Field: verticalResolution: integer: the screen's height in pixels
/// Field: screenDpi: integer: the screen's dots per inch, a whole number
/// Field: appDisplayName: string?: the game's display name, from its description, when it gives one
/// Field: appID: string?: the game's identifier, from its description, when it gives one
/// Field: appVersion: string?: the game's version, from its description, when it gives one
/// Field: cacheDirectory: string: the folder for the game's cache files
/// Field: documentDirectory: string: the folder for the game's saves
/// Field: resourceDirectory: string: the game's own folder
/// Field: countryCode: string?: the country of the user's locale ("GB"); nil when the locale names none
/// Field: languageCode: string?: the language of the user's locale ("en"); nil when the locale names none
/// Field: carrierISOCountryCode: string?: a phone carrier's country (not on desktops)
/// Field: carrierMobileCountryCode: string?: a phone carrier's country code (not on desktops)
/// Field: carrierMobileNetworkCode: string?: a phone carrier's network code (not on desktops)
/// Field: carrierName: string?: a phone carrier's name (not on desktops)
/// Field: devModel: string: the machine's model
/// Field: drevikId: string: a device id for this game, keyed by the game's device-id key
/// Field: iosRetinaDisplay: boolean: true when the screen scale is 2
/// Field: osBrand: string: the operating system's name ("Linux")
/// Field: osVersion: string: the operating system's version
/// Example:
///     print(KOVAEnvironment.horizontalResolution, KOVAEnvironment.osBrand)
///     KOVAEnvironment.setListener(KOVAEnvironment.EVENT_VALUE_CHANGED, function(key, value) print(key, value) end)

/// Lua: KOVAEnvironment.setListener(eventID: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called for an event (EVENT_VALUE_CHANGED); nil removes it.
/// Param: eventID: the event, KOVAEnvironment.EVENT_VALUE_CHANGED
/// Param: listener: called with the key and the new value; absent or nil removes the listener

void KOVAEnvironment::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "EVENT_VALUE_CHANGED", (uint32_t)EVENT_VALUE_CHANGED);
	state.SetField(-1, "CONNECTION_TYPE_NONE", (uint32_t)CONNECTION_TYPE_NONE);
	state.SetField(-1, "CONNECTION_TYPE_WIFI", (uint32_t)CONNECTION_TYPE_WIFI);
	state.SetField(-1, "CONNECTION_TYPE_WWAN", (uint32_t)CONNECTION_TYPE_WWAN);
	state.SetField(-1, "OS_BRAND_ANDROID", (uint32_t)OS_BRAND_ANDROID);
	state.SetField(-1, "OS_BRAND_IOS", (uint32_t)OS_BRAND_IOS);
	state.SetField(-1, "OS_BRAND_OSX", (uint32_t)OS_BRAND_OSX);
	state.SetField(-1, "OS_BRAND_LINUX", (uint32_t)OS_BRAND_LINUX);
	state.SetField(-1, "OS_BRAND_WINDOWS", (uint32_t)OS_BRAND_WINDOWS);
	state.SetField(-1, "OS_BRAND_UNAVAILABLE", (uint32_t)OS_BRAND_UNAVAILABLE);
	luaL_Reg regTable[] = {
		{"generateGUID", _generateGUID},
		{"getMACAddress", _getMACAddress},
		{"setListener", &KOVAGlobalEventSource::_setListener<KOVAEnvironment>},
		{"setValue", _setValue},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAEnvironment.generateGUID() -> guid: string?
/// A new random GUID, as text, from the system's random source (the kernel's getrandom, or
/// /dev/urandom where that call is missing). Where neither answers (a sandbox or chroot
/// without them) it logs "KOVAEnvironment.generateGUID: no random source answered" and
/// returns nothing, never a fixed value.
/// Return: guid: a random version-4 GUID in lower-case hexadecimal, 8-4-4-4-12 digits with hyphens; nothing when the system gave no random bytes
int KOVAEnvironment::_generateGUID(lua_State* L) {
	KOVALuaState state(L);
	STLString guid;
	if (!MakeRandomGuid(guid)) {
		LogPrintf("KOVAEnvironment.generateGUID: no random source answered\n");
		return 0;
	}
	state.PushString(guid);
	return 1;
}

/// Lua: KOVAEnvironment.getMACAddress() -> address: string
/// The hardware address of the machine's first network interface that is not loopback, as
/// text ("000000000000" when none is found). First is the system's order of interfaces, which
/// may put a virtual one (a bridge, a tunnel) before the wired or wireless card: a phone's
/// fixed name "en0" names nothing on this system, where interfaces are eth0, enp3s0, wlan0...
/// Return: address: twelve upper-case hexadecimal digits without separators, of the first
///     interface that is not loopback; "000000000000" when none is found
int KOVAEnvironment::_getMACAddress(lua_State* L) {
	KOVALuaState state(L);
	state.PushString(ReadMacAddress());
	return 1;
}

/// Lua: KOVAEnvironment.setValue(key: string, [value: any]) -> nil
/// Sets a value (a field of KOVAEnvironment) and raises EVENT_VALUE_CHANGED; a key that is
/// not a string does nothing.
/// Param: key: the name of the value, a field of KOVAEnvironment from then on
/// Param: value: the new value, of any type; absent means nil
int KOVAEnvironment::_setValue(lua_State* L) {
	KOVALuaState state(L);
	if (lua_type(L, 1) != LUA_TSTRING) return 0;
	KOVAEnvironment* env = KOVAGlobals::GetGlobal<KOVAEnvironment>();
	if (!env) return 0;
	KOVALuaStackGuard guard(L, 0);
	int top = lua_gettop(L);
	lua_pushvalue(L, 1);
	if (top >= 2) lua_pushvalue(L, 2); else lua_pushnil(L);
	env->SetValueFromStack(state);
	lua_settop(L, top);
	return 0;
}

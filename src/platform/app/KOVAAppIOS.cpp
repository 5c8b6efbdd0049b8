// KOVAAppIOS.cpp: the application singleton and its Lua binding.
#include <platform/app/KOVAAppIOS.h>
#include <platform/app/KOVAAppDirectories.h>
#include <platform/bridge/KOVALuaHostBridge.h>
#include <platform/network/KOVANetworkProbe.h>
#include <platform/services/KOVAPicturePicker.h>
#include <platform/services/KOVAUrlOpener.h>
#include <platform/values/USPercentEncode.h>
#include <core/lua/KOVABinding.h>
#include <core/strings/USDeviceId.h>
#include <sys/time.h>
#include <unistd.h>
#include <cctype>
#include <cstring>
#include <cstdio>

namespace {

// Mail URLs carry line breaks as CR LF; lone LF and lone CR become that too.
std::string WithCRLF(const char* text) {
	std::string out;
	for (const char* c = text; c && *c; ++c) {
		if (*c == '\r') {
			out += "\r\n";
			if (c[1] == '\n') ++c;
		} else if (*c == '\n') {
			out += "\r\n";
		} else {
			out += *c;
		}
	}
	return out;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
	std::string temporary = path + ".part";
	FILE* file = fopen(temporary.c_str(), "wb");
	if (!file) return false;
	bool ok = (size == 0 || fwrite(data, 1, size, file) == size);
	ok = (fflush(file) == 0) && ok;
	ok = (fsync(fileno(file)) == 0) && ok;
	ok = (fclose(file) == 0) && ok;
	if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
	if (!ok) unlink(temporary.c_str());
	return ok;
}

} // namespace

KOVAAppIOS::KOVAAppIOS() {
	RTTI_BEGIN(KOVAAppIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mReachability.reset(new ReachabilityListener());
	mReachability->Start();
}

KOVAAppIOS::~KOVAAppIOS() {
	mReachability.reset();
}

std::string KOVAAppIOS::CallFromLua(const char* text) {
	if (!mHostBridge) return std::string();
	const char* reply = mHostBridge->CallFromLua(text ? text : "");
	return reply ? std::string(reply) : std::string();
}

std::string KOVAAppIOS::CallLuaFromHost(const char* text) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return std::string();
	KOVALuaRef& listener = mListeners[RPCCALL_FROM_HOST];
	if (listener.IsEmpty()) return std::string();
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!state.PushRefValue(listener)) return std::string();
	state.PushString(text ? text : "");
	if (state.ProtectedCall(1, 1) != 0) return std::string();
	size_t size = 0;
	const char* reply = lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &size) : nullptr;
	return reply ? std::string(reply, size) : std::string();
}

std::string KOVAAppIOS::GetDirectoryInDomain(uint32_t kind) {
	if (kind == 0) return std::string();
	std::string path = KOVAAppDirectories(mApp).ForDomain(kind);
	if (path.empty()) return path;
	std::string error;
	if (!KOVAAppDirectories::Affirm(path, error)) {
		fprintf(stderr, "Error creating directory %s: %s\n", path.c_str(), error.c_str());
		return std::string();
	}
	return path;
}

uint32_t KOVAAppIOS::GetNetworkState() {
	return KOVANetworkProbe::Probe() == KOVANetworkProbe::NONE ? NETWORK_TYPE_NONE : NETWORK_TYPE_WIFI;
}

double KOVAAppIOS::GetUTCTime() {
	struct timeval now;
	gettimeofday(&now, nullptr);
	return (double)now.tv_sec + (double)now.tv_usec / 1e6;
}

std::string KOVAAppIOS::MakeMailtoURL(const char* recipient, const char* subject, const char* body) {
	std::string url = "mailto:";
	USPercentEncode::Append(url, recipient ? recipient : "", "@");
	url += "?subject=";
	USPercentEncode::Append(url, subject ? subject : "");
	url += "&body=";
	USPercentEncode::Append(url, WithCRLF(body));
	return url;
}

bool KOVAAppIOS::SendMail(const char* recipient, const char* subject, const char* body) {
	return KOVAUrlOpener::Get().OpenURL(MakeMailtoURL(recipient, subject, body).c_str());
}

void KOVAAppIOS::NotifyPicture(const void* png, size_t size) {
	std::string folder = GetDirectoryInDomain(KOVAAppDirectories::DOMAIN_DOCUMENTS);
	if (folder.empty()) folder = KOVAAppDirectories(mApp).GetDocuments();
	STLString guid;
	std::string name;
	if (MakeRandomGuid(guid)) {
		name = guid.c_str();
		for (char& c : name) c = (char)toupper((unsigned char)c);
	} else {
		// No random source: a name from the clock, so no earlier picture is overwritten.
		static unsigned count = 0;
		struct timeval now;
		gettimeofday(&now, nullptr);
		char stamp[64];
		snprintf(stamp, sizeof(stamp), "PICTURE-%ld-%06ld-%u", (long)now.tv_sec, (long)now.tv_usec, ++count);
		name = stamp;
	}
	std::string path = folder + "/" + name + ".PNG";
	if (!WriteWholeFile(path, png, size)) LogPrintf("cannot write the picture to %s\n", path.c_str());
	NotifyPicturePath(path.c_str());
}

void KOVAAppIOS::NotifyPicturePath(const char* path) {
	if (mCameraCallback.IsEmpty()) return;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!state.PushRefValue(mCameraCallback)) return;
	state.PushString(path);
	state.ProtectedCall(1, 0);
}

void KOVAAppIOS::Update() {
	if (mReachability) mReachability->Poll();
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVAAppIOS
/// Area: Platform
/// The application: its folders, the network state, the time, a mail draft, a picture from
/// the user, and calls between the game and its host.
/// Event: APP_OPENED_FROM_URL(): the game was opened from a URL (not raised by the desktop host)
/// Event: SESSION_START(): a session began (not raised by the desktop host)
/// Event: SESSION_END(): a session ended (not raised by the desktop host)
/// Event: RPCCALL_FROM_HOST(text: string): the host calls the game; the listener's string result is the reply
/// Constants: DOMAIN_DOCUMENTS, DOMAIN_APP_SUPPORT, DOMAIN_CACHES: folder kinds for getDirectoryInDomain
/// Constants: NETWORK_TYPE_NONE, NETWORK_TYPE_WIFI, NETWORK_TYPE_OTHER: results of getNetworkState
void KOVAAppIOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "APP_OPENED_FROM_URL", (uint32_t)APP_OPENED_FROM_URL);
	state.SetField(-1, "SESSION_START", (uint32_t)SESSION_START);
	state.SetField(-1, "SESSION_END", (uint32_t)SESSION_END);
	state.SetField(-1, "RPCCALL_FROM_HOST", (uint32_t)RPCCALL_FROM_HOST);
	state.SetField(-1, "DOMAIN_DOCUMENTS", (uint32_t)KOVAAppDirectories::DOMAIN_DOCUMENTS);
	state.SetField(-1, "DOMAIN_APP_SUPPORT", (uint32_t)KOVAAppDirectories::DOMAIN_APP_SUPPORT);
	state.SetField(-1, "DOMAIN_CACHES", (uint32_t)KOVAAppDirectories::DOMAIN_CACHES);
	state.SetField(-1, "NETWORK_TYPE_NONE", (uint32_t)NETWORK_TYPE_NONE);
	state.SetField(-1, "NETWORK_TYPE_WIFI", (uint32_t)NETWORK_TYPE_WIFI);
	state.SetField(-1, "NETWORK_TYPE_OTHER", (uint32_t)NETWORK_TYPE_OTHER);
	luaL_Reg regTable[] = {
		{"getDirectoryInDomain", _getDirectoryInDomain},
		{"getNetworkState", _getNetworkState},
		{"getUTCTime", _getUTCTime},
		{"luaRpcCall", _luaRpcCall},
		{"sendMail", _sendMail},
		{"setListener", _setListener},
		{"takeCamera", _takeCamera},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAAppIOS.getDirectoryInDomain([kind: integer = 0]) -> path: string
/// The game's folder of a DOMAIN_ kind, made when missing; an empty string for 0, an
/// unknown kind, or a folder that cannot be made (that one logs a line). The other kinds of a
/// phone's folder search (applications, library, desktop...) name system folders this host
/// gives no game, so it makes none of them and returns "".
/// Param: kind: the folder kind, DOMAIN_DOCUMENTS, DOMAIN_APP_SUPPORT or DOMAIN_CACHES; absent
///     or 0 gives ""
/// Return: path: the folder's path, made when missing; "" for 0, an unknown kind or a folder
///     that cannot be made
int KOVAAppIOS::_getDirectoryInDomain(lua_State* L) {
	KOVALuaState state(L);
	KOVAAppIOS* self = KOVAGlobals::GetGlobal<KOVAAppIOS>();
	if (!self) return 0;
	state.PushString(self->GetDirectoryInDomain(state.GetUInt(1, 0)).c_str());
	return 1;
}

/// Lua: KOVAAppIOS.getNetworkState() -> state: integer
/// NETWORK_TYPE_WIFI when the machine has a network, else NETWORK_TYPE_NONE.
/// Return: state: the network state: NETWORK_TYPE_WIFI when the machine has a network, else
///     NETWORK_TYPE_NONE (never NETWORK_TYPE_OTHER)
int KOVAAppIOS::_getNetworkState(lua_State* L) {
	KOVALuaState state(L);
	state.PushUInt(GetNetworkState());
	return 1;
}

/// Lua: KOVAAppIOS.getUTCTime() -> seconds: number
/// Seconds since 1970 (UTC), with microseconds.
/// Return: seconds: the seconds since 1 January 1970 UTC, with microseconds as the fraction
int KOVAAppIOS::_getUTCTime(lua_State* L) {
	KOVALuaState state(L);
	state.PushDouble(GetUTCTime());
	return 1;
}

/// Lua: KOVAAppIOS.luaRpcCall([text: string = ""]) -> reply: string
/// Hands the text to the host's call handler and returns its reply (empty without one).
/// Param: text: the text handed to the host; absent or not a string means ""
/// Return: reply: the host's reply; "" when the host has no call handler
int KOVAAppIOS::_luaRpcCall(lua_State* L) {
	KOVALuaState state(L);
	KOVAAppIOS* self = KOVAGlobals::GetGlobal<KOVAAppIOS>();
	if (!self) return 0;
	const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "";
	std::string reply = self->CallFromLua(text);
	state.PushLString(reply.data(), reply.size());
	return 1;
}

/// Lua: KOVAAppIOS.sendMail([recipient: string = "", subject: string = "", body: string = ""]) -> nil
/// Opens a mail draft in the desktop's mail program (a mailto: URL).
/// Param: recipient: the address the draft goes to; absent means none
/// Param: subject: the draft's subject line; absent means ""
/// Param: body: the draft's text, its line breaks sent as CR LF; absent means ""
int KOVAAppIOS::_sendMail(lua_State* L) {
	KOVALuaState state(L);
	KOVAAppIOS* self = KOVAGlobals::GetGlobal<KOVAAppIOS>();
	if (!self) return 0;
	self->SendMail(state.GetString(1, ""), state.GetString(2, ""), state.GetString(3, ""));
	return 0;
}

/// Lua: KOVAAppIOS.setListener(eventID: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called for an event; nil removes it, an unknown id does nothing.
/// Param: eventID: the event, APP_OPENED_FROM_URL, SESSION_START, SESSION_END or
///     RPCCALL_FROM_HOST; another
///     id does nothing
/// Param: listener: the function called for it; absent or nil removes it
int KOVAAppIOS::_setListener(lua_State* L) {
	KOVALuaState state(L);
	KOVAAppIOS* self = KOVAGlobals::GetGlobal<KOVAAppIOS>();
	if (!self) return 0;
	uint32_t event = state.GetUInt(1, TOTAL_EVENTS);
	if (event >= TOTAL_EVENTS) return 0;
	self->mListeners[event].AssignStrong(state, 2);
	return 0;
}

/// Lua: KOVAAppIOS.takeCamera([callback: fun(path: string), source: integer = 0, x: integer = 0, y: integer = 0]) -> nil
/// Asks the host's picture picker for a picture; the callback gets the path of the PNG it
/// saves in the documents folder. A host without a picker (the desktop's default) never
/// calls back.
/// Param: callback: called with the saved picture's path; absent or not a function keeps the
///     callback set before
/// Param: source: the picture source: 0 the photo library, 1 the camera, 2 the saved photos;
///     absent means 0
/// Param: x: the x the picker is shown near, in window pixels, where the host uses it; absent
///     means 0
/// Param: y: the y the picker is shown near, in window pixels, where the host uses it; absent
///     means 0
int KOVAAppIOS::_takeCamera(lua_State* L) {
	KOVALuaState state(L);
	KOVAAppIOS* self = KOVAGlobals::GetGlobal<KOVAAppIOS>();
	if (!self) return 0;
	if (lua_type(L, 1) == LUA_TFUNCTION) self->mCameraCallback.AssignStrong(state, 1);
	uint32_t source = state.GetUInt(2, 0);
	int x = state.GetInt(3, 0);
	int y = state.GetInt(4, 0);
	KOVAPicturePicker::Get().PickPicture(source, x, y);
	return 0;
}

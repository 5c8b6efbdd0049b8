// KOVANotificationsIOS.cpp: the notification events and the backend's calls.
#include <platform/notifications/KOVANotificationsIOS.h>
#include <platform/services/KOVANotificationBackend.h>
#include <platform/values/USLuaJson.h>
#include <platform/app/KOVAAppDirectories.h>
#include <platform/app/KOVAAppIOS.h>
#include <core/lua/KOVABinding.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The badge lives in the application's settings folder, so it outlasts the run as an icon's
// badge outlasts the app. Empty without an application.
std::string BadgeFile() {
	KOVAAppIOS* app = KOVAGlobals::GetGlobal<KOVAAppIOS>();
	if (!app) return std::string();
	return KOVAAppDirectories(app->GetApp()).GetAppSupport() + "/" + KOVANotificationsIOS::BADGE_FILE_NAME;
}

} // namespace

int KOVANotificationsIOS::GetBadgeNumber() {
	if (!mBadgeLoaded) {
		mBadgeLoaded = true;
		std::string path = BadgeFile();
		if (FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "r")) {
			int number = 0;
			if (fscanf(file, "%d", &number) == 1) mBadgeNumber = number;
			fclose(file);
		}
	}
	return mBadgeNumber;
}

void KOVANotificationsIOS::SetBadgeNumber(int number) {
	mBadgeLoaded = true;
	mBadgeNumber = number;
	std::string path = BadgeFile();
	if (path.empty()) return;
	std::string folder = path.substr(0, path.find_last_of('/'));
	std::string error;
	if (!KOVAAppDirectories::Affirm(folder, error)) {
		fprintf(stderr, "Error creating directory %s: %s\n", folder.c_str(), error.c_str());
		return;
	}
	// Written beside, then moved over: a run that stops half-way leaves the old number.
	std::string temporary = path + ".new";
	FILE* file = fopen(temporary.c_str(), "w");
	bool written = file && fprintf(file, "%d\n", number) > 0;
	if (file && fclose(file) != 0) written = false;
	if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
		fprintf(stderr, "cannot keep the badge number in %s\n", path.c_str());
		remove(temporary.c_str());
	}
}

KOVANotificationsIOS::KOVANotificationsIOS() {
	RTTI_BEGIN(KOVANotificationsIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVANotificationsIOS::~KOVANotificationsIOS() {}

void KOVANotificationsIOS::RaiseRegistration(uint32_t result, const char* token) {
	mListeners[REMOTE_NOTIFICATION_REGISTRATION_COMPLETE].Call([result, token](KOVALuaState& state) {
		state.PushUInt(result);
		if (token) {
			state.PushString(token);
		} else {
			state.PushNil();
		}
		return 2;
	});
}

void KOVANotificationsIOS::NotifyRemoteNotification(const json_t* payload) {
	mListeners[REMOTE_NOTIFICATION_MESSAGE_RECEIVED].Call([payload](KOVALuaState& state) {
		USLuaJson::Push(state, payload);
		return 1;
	});
}

void KOVANotificationsIOS::NotifyRemoteRegistration(const void* token, size_t size) {
	if (!token) {
		RaiseRegistration(REMOTE_NOTIFICATION_RESULT_ERROR, nullptr);
		return;
	}
	static const char hex[] = "0123456789abcdef";
	std::string text;
	for (size_t i = 0; i < size; ++i) {
		unsigned char byte = static_cast<const unsigned char*>(token)[i];
		text += hex[byte >> 4];
		text += hex[byte & 15];
	}
	RaiseRegistration(REMOTE_NOTIFICATION_RESULT_REGISTERED, text.c_str());
}

void KOVANotificationsIOS::NotifyUnregistered() {
	RaiseRegistration(REMOTE_NOTIFICATION_RESULT_UNREGISTERED, nullptr);
}

void KOVANotificationsIOS::RegisterForRemoteNotifications(uint32_t types) {
	// Where registration is not possible it fails at once, as a refused request would.
	if (!KOVANotificationBackend::Get().RegisterRemote(types)) NotifyRemoteRegistration(nullptr, 0);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVANotificationsIOS
/// Area: Platform
/// Notifications: local ones shown by the desktop's notification service after a delay,
/// remote ones through the host, and the application's badge number.
/// Constants: REMOTE_NOTIFICATION_NONE, REMOTE_NOTIFICATION_BADGE, REMOTE_NOTIFICATION_SOUND, REMOTE_NOTIFICATION_ALERT: kinds of remote notifications, added together for registerForRemoteNotifications
/// Event: LOCAL_NOTIFICATION_MESSAGE_RECEIVED(userInfo: table): never raised on this system (a local notification is shown by the desktop's notification service, and the game is not told of it); the constant is kept so that scripts setting its listener run unchanged
/// Event: REMOTE_NOTIFICATION_REGISTRATION_COMPLETE(result: integer, token: string?): registering ended with a REMOTE_NOTIFICATION_RESULT_ value and the device token
/// Event: REMOTE_NOTIFICATION_MESSAGE_RECEIVED(payload: table): a remote notification arrived
/// Constants: REMOTE_NOTIFICATION_RESULT_REGISTERED, REMOTE_NOTIFICATION_RESULT_UNREGISTERED, REMOTE_NOTIFICATION_RESULT_ERROR: results passed to the registration listener
void KOVANotificationsIOS::FillClassTable(KOVALuaState& state) {
	const std::pair<const char*, uint32_t> constants[] = {
		{"REMOTE_NOTIFICATION_NONE", 0}, {"REMOTE_NOTIFICATION_BADGE", 1}, {"REMOTE_NOTIFICATION_SOUND", 2},
		{"REMOTE_NOTIFICATION_ALERT", 4},
		{"LOCAL_NOTIFICATION_MESSAGE_RECEIVED", LOCAL_NOTIFICATION_MESSAGE_RECEIVED},
		{"REMOTE_NOTIFICATION_REGISTRATION_COMPLETE", REMOTE_NOTIFICATION_REGISTRATION_COMPLETE},
		{"REMOTE_NOTIFICATION_MESSAGE_RECEIVED", REMOTE_NOTIFICATION_MESSAGE_RECEIVED},
		{"REMOTE_NOTIFICATION_RESULT_REGISTERED", REMOTE_NOTIFICATION_RESULT_REGISTERED},
		{"REMOTE_NOTIFICATION_RESULT_UNREGISTERED", REMOTE_NOTIFICATION_RESULT_UNREGISTERED},
		{"REMOTE_NOTIFICATION_RESULT_ERROR", REMOTE_NOTIFICATION_RESULT_ERROR},
	};
	for (const auto& constant : constants) state.SetField(-1, constant.first, constant.second);
	luaL_Reg regTable[] = {
		{"getAppIconBadgeNumber", _getAppIconBadgeNumber},
		{"localNotificationInSeconds", _localNotificationInSeconds},
		{"registerForRemoteNotifications", _registerForRemoteNotifications},
		{"setAppIconBadgeNumber", _setAppIconBadgeNumber},
		{"setListener", _setListener},
		{"unregisterForRemoteNotifications", _unregisterForRemoteNotifications},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVANotificationsIOS.getAppIconBadgeNumber() -> number: integer
/// The application's badge number.
/// Return: number: the application's badge number, kept between runs (0 until one is set)
int KOVANotificationsIOS::_getAppIconBadgeNumber(lua_State* L) {
	KOVALuaState state(L);
	KOVANotificationsIOS* self = KOVAGlobals::GetGlobal<KOVANotificationsIOS>();
	state.PushInt(self ? self->GetBadgeNumber() : 0);
	return 1;
}

/// Lua: KOVANotificationsIOS.localNotificationInSeconds([seconds: integer = 0, message: string = "", userInfo: table]) -> nil
/// Shows the message as a desktop notification after the delay; userInfo (numbers, texts
/// and tables) comes back to the listener. A message that is not text sends nothing.
/// Param: seconds: the delay before the notification shows, in seconds; absent means 0
/// Param: message: the notification's text; a value that is not a string sends nothing
/// Param: userInfo: numbers, strings and tables handed back to the listener; absent means none
int KOVANotificationsIOS::_localNotificationInSeconds(lua_State* L) {
	KOVALuaState state(L);
	if (lua_type(L, 2) != LUA_TSTRING) return 0;
	std::string userInfo;
	if (lua_type(L, 3) == LUA_TTABLE) {
		json_t* info = USLuaJson::FromLua(L, 3);
		if (char* text = info ? json_dumps(info, JSON_COMPACT | JSON_ENCODE_ANY) : nullptr) {
			userInfo = text;
			free(text);
		}
		json_decref(info);
	}
	// Saturated, so a time past the int range stays far off instead of wrapping to "now".
	KOVANotificationBackend::Get().ScheduleLocal(state.GetSaturated<int32_t>(1, 0), state.GetString(2, ""), userInfo);
	return 0;
}

/// Lua: KOVANotificationsIOS.registerForRemoteNotifications([types: integer = 0]) -> nil
/// Asks the host to register for remote notifications of these kinds; the outcome raises
/// REMOTE_NOTIFICATION_REGISTRATION_COMPLETE.
/// Param: types: the REMOTE_NOTIFICATION_ kinds added together; absent means
///     REMOTE_NOTIFICATION_NONE
int KOVANotificationsIOS::_registerForRemoteNotifications(lua_State* L) {
	KOVALuaState state(L);
	KOVANotificationsIOS* self = KOVAGlobals::GetGlobal<KOVANotificationsIOS>();
	if (self) self->RegisterForRemoteNotifications(state.GetUInt(1, 0));
	return 0;
}

/// Lua: KOVANotificationsIOS.setAppIconBadgeNumber([number: integer = 0]) -> nil
/// Sets the application's badge number.
/// Param: number: the badge number to show; absent means 0
int KOVANotificationsIOS::_setAppIconBadgeNumber(lua_State* L) {
	KOVALuaState state(L);
	KOVANotificationsIOS* self = KOVAGlobals::GetGlobal<KOVANotificationsIOS>();
	if (self) self->SetBadgeNumber(state.GetInt(1, 0));
	return 0;
}

/// Lua: KOVANotificationsIOS.setListener(event: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called for an event; nil removes it, an unknown id does nothing.
/// Param: event: the event, LOCAL_NOTIFICATION_MESSAGE_RECEIVED,
///     REMOTE_NOTIFICATION_REGISTRATION_COMPLETE or
///     REMOTE_NOTIFICATION_MESSAGE_RECEIVED; another id does nothing
/// Param: listener: the function called for it; absent or nil removes it
int KOVANotificationsIOS::_setListener(lua_State* L) {
	KOVALuaState state(L);
	KOVANotificationsIOS* self = KOVAGlobals::GetGlobal<KOVANotificationsIOS>();
	if (!self) return 0;
	uint32_t event = state.GetUInt(1, TOTAL_EVENTS);
	if (event < TOTAL_EVENTS) self->mListeners[event].Set(state, 2);
	return 0;
}

/// Lua: KOVANotificationsIOS.unregisterForRemoteNotifications() -> nil
/// Stops remote notifications; the registration listener gets
/// REMOTE_NOTIFICATION_RESULT_UNREGISTERED.
int KOVANotificationsIOS::_unregisterForRemoteNotifications(lua_State*) {
	KOVANotificationsIOS* self = KOVAGlobals::GetGlobal<KOVANotificationsIOS>();
	if (!self) return 0;
	KOVANotificationBackend::Get().UnregisterRemote();
	self->NotifyUnregistered();
	return 0;
}

// KOVANotificationsIOS.h: the application's badge number, local notifications and remote
// (push) notifications for scripts, through the installed notification backend. The host
// passes remote events in with AKUIosNotifyRemoteRegistration and
// AKUIosNotifyRemoteNotification. The badge number is kept in the application's settings
// folder across runs; registering for remote notifications fails at once on the desktop
// (event 1 with RESULT_ERROR).
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/values/KOVAListenerSlot.h>
#include <jansson.h>
#include <cstddef>

class KOVANotificationsIOS : public KOVAGlobalClass<KOVANotificationsIOS, KOVALuaObject> {
public:
	enum : uint32_t {
		LOCAL_NOTIFICATION_MESSAGE_RECEIVED = 0,
		REMOTE_NOTIFICATION_REGISTRATION_COMPLETE = 1,
		REMOTE_NOTIFICATION_MESSAGE_RECEIVED = 2,
		TOTAL_EVENTS = 3,
	};
	enum : uint32_t {
		REMOTE_NOTIFICATION_RESULT_REGISTERED = 0,
		REMOTE_NOTIFICATION_RESULT_UNREGISTERED = 1,
		REMOTE_NOTIFICATION_RESULT_ERROR = 2,
	};

private:
	KOVAListenerSlot mListeners[TOTAL_EVENTS];
	int mBadgeNumber = 0;
	bool mBadgeLoaded = false;    ///< mBadgeNumber holds what the settings folder kept

	static int _getAppIconBadgeNumber(lua_State* L);
	static int _localNotificationInSeconds(lua_State* L);
	static int _registerForRemoteNotifications(lua_State* L);
	static int _setAppIconBadgeNumber(lua_State* L);
	static int _setListener(lua_State* L);
	static int _unregisterForRemoteNotifications(lua_State* L);

	void RaiseRegistration(uint32_t result, const char* token);

public:
	KOVA_DECL_LUA_SINGLETON(KOVANotificationsIOS)

	/// The file in the application's settings folder that keeps the badge number.
	static constexpr const char* BADGE_FILE_NAME = "badge";
	/// The badge number: read from the settings folder the first time (0 when none was kept).
	int GetBadgeNumber();
	/// Sets the badge number and keeps it in the settings folder.
	void SetBadgeNumber(int number);

	KOVANotificationsIOS();
	~KOVANotificationsIOS() override;
	void FillClassTable(KOVALuaState& state) override;

	/// Event 2 with the payload as a Lua table.
	void NotifyRemoteNotification(const json_t* payload);
	/// Event 1: (RESULT_REGISTERED, token as lower-case hex) or, without a token,
	/// (RESULT_ERROR, nil).
	void NotifyRemoteRegistration(const void* token, size_t size);
	/// Event 1: (RESULT_UNREGISTERED, nil).
	void NotifyUnregistered();
	void RegisterForRemoteNotifications(uint32_t types);
};

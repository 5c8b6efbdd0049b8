// KOVABq58IOS.h: a store account binding: its scripts open the login page, member centre, forum, feedback and account switch of that store's service through the host, which answers the messages when it is built for that store.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/store/KOVAStoreListeners.h>

class KOVABq58IOS : public KOVAGlobalClass<KOVABq58IOS, KOVALuaObject> {
public:
	enum : uint32_t {
		INIT_SUCCESS = 0,
		INIT_ERROR = 1,
		LOGIN_SUCCESS = 2,
		LOGIN_ERROR = 3,
		LOGIN_EXIT = 4,
		LOGIN_OUT = 5,
		TOTAL_EVENTS = 11,
	};

private:
	KOVAStoreListeners mListeners;

	/// Lua: KOVABq58IOS.init([appId=10010, appKey="", landscape=false, debug=false]) -> nil
	static int _init(lua_State* L);
	/// Lua: KOVABq58IOS.openBBSDialog() -> nil   (sends "enterAppBBS")
	static int _openBBSDialog(lua_State* L);
	/// Lua: KOVABq58IOS.openFeedbackDialog() -> nil   (sends "enterFeedback")
	static int _openFeedbackDialog(lua_State* L);
	/// Lua: KOVABq58IOS.openLoginDialog() -> nil   (sends "login")
	static int _openLoginDialog(lua_State* L);
	/// Lua: KOVABq58IOS.openMemberCenterDialog() -> nil   (sends "enterPlatform")
	static int _openMemberCenterDialog(lua_State* L);
	/// Lua: KOVABq58IOS.openSwitchAccountDialog() -> nil   (sends "switchAccount")
	static int _openSwitchAccountDialog(lua_State* L);
	/// Lua: KOVABq58IOS.setListener([event=0], function) -> nil   (ids 0..10; nil clears)
	static int _setListener(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVABq58IOS)

	KOVABq58IOS();
	~KOVABq58IOS() override;
	void FillClassTable(KOVALuaState& state) override;
	KOVAStoreListeners& GetListeners() { return mListeners; }
};

// KOVAVyIOS.h: a store account binding: its scripts open the login page and user centre of that store's service through the host, which answers the messages when it is built for that store.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/store/KOVAStoreListeners.h>

class KOVAVyIOS : public KOVAGlobalClass<KOVAVyIOS, KOVALuaObject> {
public:
	enum : uint32_t {
		INIT_SUCCESS = 0,
		INIT_ERROR = 1,
		LOGIN_SUCCESS = 2,
		LOGIN_ERROR = 3,
		LOGIN_EXIT = 4,
		LOGIN_OUT = 5,
		USERCENTER_SUCCESS = 6,
		USERCENTER_ERROR = 7,
		TOTAL_EVENTS = 11,
	};

private:
	KOVAStoreListeners mListeners;

	/// Lua: KOVAVyIOS.init([id=0, gameId=0, serverId=0, debug=false]) -> nil
	static int _init(lua_State* L);
	/// Lua: KOVAVyIOS.openLoginDialog() -> nil   (sends "login")
	static int _openLoginDialog(lua_State* L);
	/// Lua: KOVAVyIOS.openMemberCenterDialog() -> nil   (sends "onUserCenter")
	static int _openMemberCenterDialog(lua_State* L);
	/// Lua: KOVAVyIOS.setListener([event=0], function) -> nil   (ids 0..10; nil clears)
	static int _setListener(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAVyIOS)

	KOVAVyIOS();
	~KOVAVyIOS() override;
	void FillClassTable(KOVALuaState& state) override;
	KOVAStoreListeners& GetListeners() { return mListeners; }
};

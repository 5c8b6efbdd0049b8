// KOVAJQIOS.h: a store account binding: its scripts open the login page and member centre of that store's service through the host, which answers the messages when it is built for that store.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/store/KOVAStoreListeners.h>

class KOVAJQIOS : public KOVAGlobalClass<KOVAJQIOS, KOVALuaObject> {
public:
	enum : uint32_t {
		LOGIN_SUCCESS = 0,
		LOGIN_ERROR = 1,
		LOGIN_EXIT = 2,
		LOGIN_OUT = 3,
		TOTAL_EVENTS = 6,
	};

private:
	KOVAStoreListeners mListeners;

	/// Lua: KOVAJQIOS.init([appId=10010, appKey="", landscape=false, debug=false]) -> nil
	static int _init(lua_State* L);
	/// Lua: KOVAJQIOS.openLoginDialog() -> nil   (sends "login")
	static int _openLoginDialog(lua_State* L);
	/// Lua: KOVAJQIOS.openMemberCenterDialog() -> nil   (sends "enterPlatform")
	static int _openMemberCenterDialog(lua_State* L);
	/// Lua: KOVAJQIOS.setListener([event=0], function) -> nil   (ids 0..5; nil clears)
	static int _setListener(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAJQIOS)

	KOVAJQIOS();
	~KOVAJQIOS() override;
	void FillClassTable(KOVALuaState& state) override;
	KOVAStoreListeners& GetListeners() { return mListeners; }
};

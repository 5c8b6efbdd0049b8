// KOVAVyIOS.h: a store account binding: its scripts open the login page and user centre of that store's service through the host, which answers the messages when it is built for that store.
#pragma once
#include <platform/store/KOVAStoreAccountBinding.h>

class KOVAVyIOS : public KOVAStoreAccountBinding<KOVAVyIOS> {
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
	static int _init(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAVyIOS)

	KOVAVyIOS();
	void FillClassTable(KOVALuaState& state) override;
};

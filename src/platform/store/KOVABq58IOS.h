// KOVABq58IOS.h: a store account binding: its scripts open the login page, member centre, forum, feedback and account switch of that store's service through the host, which answers the messages when it is built for that store.
#pragma once
#include <platform/store/KOVAStoreAccountBinding.h>

class KOVABq58IOS : public KOVAStoreAccountBinding<KOVABq58IOS> {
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
	static int _init(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVABq58IOS)

	KOVABq58IOS();
	void FillClassTable(KOVALuaState& state) override;
};

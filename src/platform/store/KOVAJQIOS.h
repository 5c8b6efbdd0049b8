// KOVAJQIOS.h: a store account binding: its scripts open the login page and member centre of that store's service through the host, which answers the messages when it is built for that store.
#pragma once
#include <platform/store/KOVAStoreAccountBinding.h>

class KOVAJQIOS : public KOVAStoreAccountBinding<KOVAJQIOS> {
public:
	enum : uint32_t {
		LOGIN_SUCCESS = 0,
		LOGIN_ERROR = 1,
		LOGIN_EXIT = 2,
		LOGIN_OUT = 3,
		TOTAL_EVENTS = 6,
	};

private:
	static int _init(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAJQIOS)

	KOVAJQIOS();
	void FillClassTable(KOVALuaState& state) override;
};

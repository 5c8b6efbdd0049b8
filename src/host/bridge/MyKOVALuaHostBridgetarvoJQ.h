// MyKOVALuaHostBridgetarvoJQ.h: the store channel's bridge: the commands scripts send to
// ask about the channel and to open the store account's pages.
#pragma once
#include <host/bridge/MyKOVALuaHostBridge.h>

class KovaStorePages;

class MyKOVALuaHostBridgetarvoJQ : public MyKOVALuaHostBridge {
	KovaStorePages* mPages;  ///< not owned; null: the page commands open nothing

public:
	explicit MyKOVALuaHostBridgetarvoJQ(KovaStorePages* pages = nullptr) : mPages(pages) {}
	void SetStorePages(KovaStorePages* pages) { mPages = pages; }

	/// "cmd" (matched exactly): "setVersion" logs the channel's information; "/c/OpenLogin"
	/// shows the login page; "/c/Exist" answers "1" when "data" is "/c/OpenPlatform";
	/// "/c/OpenPlatform" does nothing; "/c/authQuit" shows the user centre. Every other
	/// command, and a root without a string "cmd", answers "" and does nothing.
	const char* HandleCommand(json_t* root) override;
};

// KOVATwitterIOS.h: the tweet sheet for scripts: an initial text and a link in the
// installed composer, and listeners told whether the user sent or cancelled. Without a
// composer (the desktop) canTweet is false and composeTweet does nothing.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/values/KOVAListenerSlot.h>
#include <memory>

class KOVATwitterIOS : public KOVAGlobalClass<KOVATwitterIOS, KOVALuaObject> {
public:
	enum : uint32_t {
		TWEET_SUCCESSFUL = 0,
		TWEET_CANCELLED = 1,
		TOTAL_EVENTS = 2,
	};

private:
	// Shared with the composer's answer, which may come after this singleton is gone.
	struct Listeners {
		KOVAListenerSlot mSlots[TOTAL_EVENTS];
	};
	std::shared_ptr<Listeners> mListeners;

	static int _canTweet(lua_State* L);
	static int _composeTweet(lua_State* L);
	static int _setListener(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVATwitterIOS)

	KOVATwitterIOS();
	~KOVATwitterIOS() override;
	void FillClassTable(KOVALuaState& state) override;

	void ComposeTweet(const std::string& text, const std::string& url);
};

// KOVATwitterIOS.cpp: the composer's result to the listeners.
#include <platform/ui/KOVATwitterIOS.h>
#include <platform/services/KOVATweetComposer.h>
#include <core/lua/KOVABinding.h>

KOVATwitterIOS::KOVATwitterIOS() : mListeners(std::make_shared<Listeners>()) {
	RTTI_BEGIN(KOVATwitterIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVATwitterIOS::~KOVATwitterIOS() {
	for (KOVAListenerSlot& slot : mListeners->mSlots) slot.Clear();
}

void KOVATwitterIOS::ComposeTweet(const std::string& text, const std::string& url) {
	KOVATweetComposer& composer = KOVATweetComposer::Get();
	if (!composer.CanTweet()) return;
	std::weak_ptr<Listeners> listeners = mListeners;
	composer.Compose(text, url, [listeners](int result) {
		std::shared_ptr<Listeners> live = listeners.lock();
		if (!live) return;
		if (result == KOVATweetComposer::RESULT_DONE) live->mSlots[TWEET_SUCCESSFUL].Call();
		if (result == KOVATweetComposer::RESULT_CANCELLED) live->mSlots[TWEET_CANCELLED].Call();
	});
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVATwitterIOS
/// Area: Platform
/// Posting a message to a social network through the host's composer, with a listener for
/// the outcome.
/// Event: TWEET_SUCCESSFUL(): the message was posted
/// Event: TWEET_CANCELLED(): the user cancelled
void KOVATwitterIOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "TWEET_SUCCESSFUL", (uint32_t)TWEET_SUCCESSFUL);
	state.SetField(-1, "TWEET_CANCELLED", (uint32_t)TWEET_CANCELLED);
	luaL_Reg regTable[] = {
		{"canTweet", _canTweet},
		{"composeTweet", _composeTweet},
		{"setListener", _setListener},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVATwitterIOS.canTweet() -> can: boolean
/// True when the host has a composer to post with.
/// Return: can: true when the host has a composer to post with
int KOVATwitterIOS::_canTweet(lua_State* L) {
	KOVALuaState state(L);
	state.PushBool(KOVATweetComposer::Get().CanTweet());
	return 1;
}

/// Lua: KOVATwitterIOS.composeTweet([text: string = "", url: string = ""]) -> nil
/// Opens the composer with the text and URL; the outcome raises an event. When the host has no
/// composer (canTweet false, as on the desktop) it does nothing and raises no event.
/// Param: text: the message the composer starts with; absent means ""
/// Param: url: a link added to the message; absent means ""
int KOVATwitterIOS::_composeTweet(lua_State* L) {
	KOVALuaState state(L);
	KOVATwitterIOS* self = KOVAGlobals::GetGlobal<KOVATwitterIOS>();
	if (!self) return 0;
	self->ComposeTweet(state.GetString(1, ""), state.GetString(2, ""));
	return 0;
}

/// Lua: KOVATwitterIOS.setListener(event: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called for an event; nil removes it, an unknown id does nothing.
/// Param: event: the event, TWEET_SUCCESSFUL or TWEET_CANCELLED; another id does nothing
/// Param: listener: the function called for it, with no arguments; absent or nil removes it
int KOVATwitterIOS::_setListener(lua_State* L) {
	KOVALuaState state(L);
	KOVATwitterIOS* self = KOVAGlobals::GetGlobal<KOVATwitterIOS>();
	if (!self) return 0;
	uint32_t event = state.GetUInt(1, TOTAL_EVENTS);
	if (event < TOTAL_EVENTS) self->mListeners->mSlots[event].Set(state, 2);
	return 0;
}

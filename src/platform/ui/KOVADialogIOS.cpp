// KOVADialogIOS.cpp: alerts through the dialog backend, answers delivered per frame.
#include <platform/ui/KOVADialogIOS.h>
#include <platform/services/KOVADialogBackend.h>
#include <core/lua/KOVABinding.h>

KOVADialogIOS::KOVADialogIOS() : mAlerts(std::make_shared<Alerts>()) {
	RTTI_BEGIN(KOVADialogIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVADialogIOS::~KOVADialogIOS() {
	mAlerts->mShown.clear();
}

int KOVADialogIOS::ResultFor(int button, int positive, int neutral, int negative, int cancel) {
	if (button < 0) return -1;
	if (button == positive) return DIALOG_RESULT_POSITIVE;
	if (button == neutral) return DIALOG_RESULT_NEUTRAL;
	if (button == negative) return DIALOG_RESULT_NEGATIVE;
	if (button == cancel) return DIALOG_RESULT_CANCEL;
	return -1;
}

void KOVADialogIOS::ShowDialog(const char* title, const char* message, const char* positive, const char* neutral,
                               const char* negative, bool cancelable, KOVALuaState& state, int callbackIdx) {
	std::unique_ptr<Alert> alert(new Alert());
	alert->mCallback.Set(state, callbackIdx);
	KOVADialogBackend::Dialog dialog;
	dialog.mTitle = title ? title : "";
	dialog.mMessage = message ? message : "";
	if (cancelable) {
		alert->mCancel = dialog.mCancelIndex = 0;
		dialog.mButtons.push_back(CANCEL_TITLE);
	}
	const std::pair<const char*, int*> buttons[] = {
		{positive, &alert->mPositive}, {neutral, &alert->mNeutral}, {negative, &alert->mNegative}};
	for (const auto& button : buttons) {
		if (!button.first) continue;
		*button.second = (int)dialog.mButtons.size();
		dialog.mButtons.push_back(button.first);
	}
	Alert* shown = alert.get();
	mAlerts->mShown.push_back(std::move(alert));
	std::weak_ptr<Alerts> alerts = mAlerts;
	KOVADialogBackend::Get().Show(dialog, [alerts, shown](int button) {
		std::shared_ptr<Alerts> live = alerts.lock();
		if (!live) return;
		for (auto& entry : live->mShown) {
			if (entry.get() != shown || entry->mAnswered) continue;
			entry->mAnswered = true;
			entry->mChosen = button;
		}
	});
}

void KOVADialogIOS::Update() {
	// Answered alerts leave the list before their callbacks run, so a callback may show
	// the next alert (answered by the next frame's update at the earliest).
	std::list<std::unique_ptr<Alert>> answered;
	for (auto it = mAlerts->mShown.begin(); it != mAlerts->mShown.end();) {
		auto next = std::next(it);
		if ((*it)->mAnswered) answered.splice(answered.end(), mAlerts->mShown, it);
		it = next;
	}
	for (auto& alert : answered) {
		int result = ResultFor(alert->mChosen, alert->mPositive, alert->mNeutral, alert->mNegative, alert->mCancel);
		alert->mCallback.Call([result](KOVALuaState& state) {
			state.PushInt(result);
			return 1;
		});
	}
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVADialogIOS
/// Area: Platform
/// Alert dialogs: a title, a message and up to three buttons, shown over the game (the
/// desktop host draws them in the window); the callback gets the button chosen.
/// Constants: DIALOG_RESULT_POSITIVE, DIALOG_RESULT_NEUTRAL, DIALOG_RESULT_NEGATIVE, DIALOG_RESULT_CANCEL: what the user chose, passed to showDialog's callback
void KOVADialogIOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "DIALOG_RESULT_POSITIVE", (uint32_t)DIALOG_RESULT_POSITIVE);
	state.SetField(-1, "DIALOG_RESULT_NEUTRAL", (uint32_t)DIALOG_RESULT_NEUTRAL);
	state.SetField(-1, "DIALOG_RESULT_NEGATIVE", (uint32_t)DIALOG_RESULT_NEGATIVE);
	state.SetField(-1, "DIALOG_RESULT_CANCEL", (uint32_t)DIALOG_RESULT_CANCEL);
	luaL_Reg regTable[] = {
		{"showDialog", _showDialog},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVADialogIOS.showDialog([title: string = "", message: string = "", positive: string?, neutral: string?, negative: string?, cancelable: boolean = false, callback: fun(result: integer)]) -> nil
/// Shows an alert with a button for each label given (a missing label, no button); a
/// cancelable one can be dismissed. The callback gets a DIALOG_RESULT_ value. The cancel
/// button is titled "Cancel" in English whatever the game's language: a game in another
/// language leaves cancelable false and passes its own negative label instead.
/// Param: title: the dialog's title text; absent means none
/// Param: message: the text under the title; absent means none
/// Param: positive: the label of the positive button; absent or not a string means no such button
/// Param: neutral: the label of the neutral button; absent or not a string means no such button
/// Param: negative: the label of the negative button; absent or not a string means no such button
/// Param: cancelable: true adds a button titled "Cancel" (in English) that gives
///     DIALOG_RESULT_CANCEL; absent means false
/// Param: callback: called once with the DIALOG_RESULT_ value chosen; absent means none
int KOVADialogIOS::_showDialog(lua_State* L) {
	KOVALuaState state(L);
	KOVADialogIOS* self = KOVAGlobals::GetGlobal<KOVADialogIOS>();
	if (!self) return 0;
	auto label = [L](int idx) { return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : nullptr; };
	self->ShowDialog(state.GetString(1, ""), state.GetString(2, ""), label(3), label(4), label(5),
	                 state.GetBool(6, false), state, 7);
	return 0;
}

// KOVADialogIOS.h: alerts for scripts: a title, a message, up to three labelled buttons and
// an optional cancel button, and a callback told which one the user chose. The alert is
// shown by the installed dialog backend; showDialog returns before the callback runs, which
// happens on a later frame (Update), never inside showDialog.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/values/KOVAListenerSlot.h>
#include <list>
#include <memory>

class KOVADialogIOS : public KOVAGlobalClass<KOVADialogIOS, KOVALuaObject> {
public:
	enum : int {
		DIALOG_RESULT_POSITIVE = 0,
		DIALOG_RESULT_NEUTRAL = 1,
		DIALOG_RESULT_NEGATIVE = 2,
		DIALOG_RESULT_CANCEL = 3,
	};
	static constexpr const char* CANCEL_TITLE = "Cancel";

private:
	struct Alert {
		KOVAListenerSlot mCallback;
		int mPositive = -1;
		int mNeutral = -1;
		int mNegative = -1;
		int mCancel = -1;
		int mChosen = -1;
		bool mAnswered = false;
	};
	// Shared with the backend's answers, which may outlive this singleton.
	struct Alerts {
		std::list<std::unique_ptr<Alert>> mShown;
	};
	std::shared_ptr<Alerts> mAlerts;

	static int _showDialog(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVADialogIOS)

	KOVADialogIOS();
	~KOVADialogIOS() override;
	void FillClassTable(KOVALuaState& state) override;

	/// Shows an alert; null labels leave their buttons out. The callback is the function at
	/// callbackIdx of state (anything else: none).
	void ShowDialog(const char* title, const char* message, const char* positive, const char* neutral,
	                const char* negative, bool cancelable, KOVALuaState& state, int callbackIdx);
	/// Per frame: calls the callbacks of alerts answered since the last frame, in order.
	void Update();
	/// The result for a button index: 0 positive, 1 neutral, 2 negative, 3 cancel, else -1.
	static int ResultFor(int button, int positive, int neutral, int negative, int cancel);
};

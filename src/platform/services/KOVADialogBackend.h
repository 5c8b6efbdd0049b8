// KOVADialogBackend.h: shows an alert with a title, a message and up to four buttons, and
// reports which button the user chose. One process-wide backend, installed by the host (a
// message box where there is a display); the default shows nothing and answers at once as
// if the alert was dismissed without a choice.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <functional>
#include <string>
#include <vector>

class KOVADialogBackend : public KOVAInstalledBackend<KOVADialogBackend> {
public:
	struct Dialog {
		std::string mTitle;
		std::string mMessage;
		std::vector<std::string> mButtons;  ///< in the order shown; a cancel button comes first
		int mCancelIndex = -1;              ///< the cancel button's index, -1 without one
	};
	/// Gets the chosen button's index, or -1 when the alert went away without a choice.
	/// Called once, on the main thread, at once or later.
	using Done = std::function<void(int buttonIndex)>;

	virtual ~KOVADialogBackend() = default;
	virtual void Show(const Dialog& dialog, Done done) = 0;

	/// The behaviour without an installed backend.
	static KOVADialogBackend& NullBackend();
};

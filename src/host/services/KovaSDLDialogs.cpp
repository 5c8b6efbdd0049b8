// KovaSDLDialogs.cpp: SDL_ShowMessageBox with one button per label.
#include <host/services/KovaSDLDialogs.h>
#include <host/app/KovaSystemLog.h>
#include <SDL.h>
#include <cstring>
#include <vector>

// Shows an alert through SDL's blocking message box and hands the index of the pressed button to
// done before returning. Button ids are the label positions, so SDL's answer is the result as it
// stands. Without a real display, or when SDL reports an error, the text goes to the log and done
// gets -1.
void KovaSDLDialogs::Show(const Dialog& dialog, Done done) {
	int chosen = -1;
	const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
	bool display = driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
	bool shown = false;
	if (display) {
		std::vector<SDL_MessageBoxButtonData> buttons;
		// Return picks the first button that is not the cancel one: with mCancelIndex 0 that is
		// button 1, otherwise button 0.
		int returnKey = dialog.mCancelIndex == 0 ? 1 : 0;
		for (size_t i = 0; i < dialog.mButtons.size(); ++i) {
			SDL_MessageBoxButtonData button = {};
			button.buttonid = (int)i;
			button.text = dialog.mButtons[i].c_str();
			if ((int)i == dialog.mCancelIndex) button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
			if ((int)i == returnKey) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
			buttons.push_back(button);
		}
		SDL_MessageBoxData box = {};
		box.flags = SDL_MESSAGEBOX_INFORMATION;
		box.window = mWindow;
		box.title = dialog.mTitle.c_str();
		box.message = dialog.mMessage.c_str();
		box.numbuttons = (int)buttons.size();
		box.buttons = buttons.empty() ? nullptr : buttons.data();
		shown = SDL_ShowMessageBox(&box, &chosen) == 0;
		if (!shown) chosen = -1;
	}
	if (!shown) KovaSystemLog("kova: alert (not shown): %s: %s", dialog.mTitle.c_str(), dialog.mMessage.c_str());
	if (done) done(chosen);
}

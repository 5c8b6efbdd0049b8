// KovaSDLDialogs.h: alerts as SDL message boxes over the game's window. The box is modal:
// the call shows it and returns once the user chose, and the choice is reported at once
// (scripts still get it on a later frame). Without a display the alert goes to the system
// log and is reported as dismissed without a choice.
#pragma once
#include <platform/services/KOVADialogBackend.h>

struct SDL_Window;

class KovaSDLDialogs : public KOVADialogBackend {
	SDL_Window* mWindow = nullptr;  ///< not owned; the box's parent when set

public:
	void SetWindow(SDL_Window* window) { mWindow = window; }
	void Show(const Dialog& dialog, Done done) override;
};

// KovaSDLKeyboard.h: the keyboard's text field on the desktop: SDL's text input (with the
// system's input methods) is on while the field is shown. Typing reaches the field through
// the host's events (KovaAppDelegate::HandleEvent).
#pragma once
#include <platform/services/KOVAKeyboardBackend.h>

class KovaSDLKeyboard : public KOVAKeyboardBackend {
public:
	void Show(const Options& options) override;
	void Hide() override;
};

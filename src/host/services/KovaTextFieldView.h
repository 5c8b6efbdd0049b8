// KovaTextFieldView.h: the keyboard's text field on the desktop: SDL's text input (with the
// system's input methods) is on while the field is shown, and the host draws the field over
// the top of the game's frame: its text (dots when secure), the caret, and an input method's
// composition underlined at the caret. Typing reaches the field through the host's events
// (KovaInputRouter gives it the keys and text, KovaTextFieldKeys applies them).
#pragma once
#include <host/overlay/KovaOverlayLayer.h>
#include <platform/services/KOVAKeyboardBackend.h>

class KovaTextFieldView : public KOVAKeyboardBackend, public KovaOverlayLayer {
public:
	static constexpr float FIELD_MARGIN = 8.0f;
	static constexpr float FIELD_HEIGHT = 36.0f;
	static constexpr float TEXT_SIZE = 16.0f;

	void Show(const Options& options) override;
	void Hide() override;

	/// True while the engine's keyboard field takes typing.
	bool IsVisible() const override;
	void Draw(KovaOverlay& overlay, float width, float height) override;
};

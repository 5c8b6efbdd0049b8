// KovaTextFieldView.h: the keyboard's text field on the desktop: SDL's text input (with the
// system's input methods) is on while the field is shown, and the host draws the field over
// the top of the game's frame: its text (dots when secure), the caret, and an input method's
// composition underlined at the caret. The field shows the part of its text around the
// caret, with an ellipsis where it is cut, and lays it out again only after a change. Typing
// reaches the field through the host's events (KovaInputRouter gives it the keys and text,
// KovaTextFieldKeys applies them).
#pragma once
#include <host/overlay/KovaOverlayLayer.h>
#include <host/overlay/KovaTextLayout.h>
#include <platform/services/KOVAKeyboardBackend.h>
#include <string>

class KovaTextFieldView : public KOVAKeyboardBackend, public KovaOverlayLayer {
public:
	static constexpr float FIELD_MARGIN = 8.0f;
	static constexpr float FIELD_HEIGHT = 36.0f;
	static constexpr float TEXT_SIZE = 16.0f;
	static constexpr float TEXT_INSET = 8.0f;  ///< between the text and the field's sides

	void Show(const Options& options) override;
	void Hide() override;

	/// True while the engine's keyboard field takes typing.
	bool IsVisible() const override;
	void Draw(KovaOverlay& overlay, float width, float height) override;

	/// The field's line as last drawn, x from the text's left edge (FIELD_MARGIN + TEXT_INSET).
	const KovaTextLayout::FieldLine& GetLine() const { return mLine; }
	/// Layouts made so far: one for each change of the text, caret, composition or size.
	uint64_t GetLayoutCount() const { return mLayoutCount; }

private:
	// What mLine was laid out from.
	struct LineKey {
		uint64_t mRevision;
		uint32_t mCaret;
		std::string mComposition;
		bool mSecure;
		float mWidth, mScale;
		bool operator==(const LineKey& other) const {
			return mRevision == other.mRevision && mCaret == other.mCaret && mComposition == other.mComposition &&
			       mSecure == other.mSecure && mWidth == other.mWidth && mScale == other.mScale;
		}
	};
	LineKey mLineKey{};
	bool mLaidOut = false;
	KovaTextLayout::FieldLine mLine;
	uint64_t mLayoutCount = 0;
};

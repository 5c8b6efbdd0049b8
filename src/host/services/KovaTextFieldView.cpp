// KovaTextFieldView.cpp: SDL_StartTextInput and SDL_StopTextInput, when SDL's video runs; the
// field drawn from the engine's keyboard singleton of the context being drawn.
#include <host/services/KovaTextFieldView.h>
#include <host/overlay/KovaOverlay.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <SDL.h>
#include <algorithm>
#include <string>

namespace {

// Turns SDL's text input on and off for the engine's keyboard and paints its field across the top
// of the frame. Show and Hide touch only SDL, while IsVisible and Draw ask the current context's
// KOVAKeyboardIOS whether it takes input, so the engine's state decides when the field appears.
// Draw keeps the laid-out line together with the key it came from and lays it out again when the
// key differs.
const KovaOverlay::Color kBorder = {0.55f, 0.55f, 0.6f, 1.0f};
const KovaOverlay::Color kField = {1.0f, 1.0f, 1.0f, 1.0f};
const KovaOverlay::Color kText = {0.05f, 0.05f, 0.05f, 1.0f};
const KovaOverlay::Color kComposition = {0.1f, 0.3f, 0.8f, 1.0f};
const KovaOverlay::Color kCaret = {0.0f, 0.42f, 0.95f, 1.0f};

} // namespace

void KovaTextFieldView::Show(const Options& options) {
	if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
	// Input methods place their candidate window by the field.
	SDL_Rect field = {(int)FIELD_MARGIN, (int)FIELD_MARGIN, 200, (int)FIELD_HEIGHT};
	SDL_SetTextInputRect(&field);
	SDL_StartTextInput();
}

void KovaTextFieldView::Hide() {
	if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

bool KovaTextFieldView::IsVisible() const {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->IsTakingInput();
}

void KovaTextFieldView::Draw(KovaOverlay& overlay, float width, float height) {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	if (!keyboard || !keyboard->IsTakingInput()) return;
	// The floor of 40 keeps inner at 24 or more: a width of 50 would give 34 and becomes 40, while
	// 400 gives 384 and an inner room of 368.
	float x = FIELD_MARGIN, y = FIELD_MARGIN, fieldWidth = std::max(width - 2.0f * FIELD_MARGIN, 40.0f);
	float inner = fieldWidth - 2.0f * TEXT_INSET;
	// Laid out again only when the text, caret, composition or room changed.
	LineKey key{keyboard->GetTextRevision(), keyboard->GetCaret(), keyboard->GetComposition(), keyboard->IsSecure(),
	            inner, overlay.GetScale()};
	if (!mLaidOut || !(key == mLineKey)) {
		mLine = KovaTextLayout::LayOutField(keyboard->GetText16(), key.mCaret, key.mComposition, key.mSecure, inner,
		                                    [&overlay](uint32_t code) { return overlay.Advance(code, TEXT_SIZE); });
		// Moved only now, because LayOutField above still reads the caret, composition and secure
		// flag from key.
		mLineKey = std::move(key);
		mLaidOut = true;
		++mLayoutCount;
	}

	overlay.FillRect(x, y, fieldWidth, FIELD_HEIGHT, kBorder);
	// Inset by 1 on each side, which leaves the first fill visible as the border.
	overlay.FillRect(x + 1, y + 1, fieldWidth - 2, FIELD_HEIGHT - 2, kField);
	float textX = x + TEXT_INSET;
	float textY = y + (FIELD_HEIGHT - KovaOverlay::LineHeight(TEXT_SIZE)) / 2.0f;
	for (const KovaTextLayout::FieldLine::Piece& piece : mLine.mText) {
		overlay.Text(textX + piece.mX, textY, piece.mText, TEXT_SIZE, kText);
	}
	const KovaTextLayout::FieldLine::Piece& composition = mLine.mComposition;
	if (!composition.mText.empty()) {
		overlay.Text(textX + composition.mX, textY, composition.mText, TEXT_SIZE, kComposition);
		overlay.FillRect(textX + composition.mX, textY + KovaOverlay::LineHeight(TEXT_SIZE) - 1.0f, composition.mWidth,
		                 1.0f, kComposition);
	}
	// Painted last, so the caret lies over the text and the composition's underline.
	overlay.FillRect(textX + mLine.mCaretX, textY, KovaTextLayout::CARET_WIDTH, KovaOverlay::LineHeight(TEXT_SIZE),
	                 kCaret);
}

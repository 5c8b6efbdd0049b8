// KovaTextFieldView.cpp: SDL_StartTextInput and SDL_StopTextInput, when SDL's video runs; the
// field drawn from the engine's keyboard singleton of the context being drawn.
#include <host/services/KovaTextFieldView.h>
#include <host/overlay/KovaOverlay.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <SDL.h>
#include <algorithm>
#include <string>

namespace {

const KovaOverlay::Color kBorder = {0.55f, 0.55f, 0.6f, 1.0f};
const KovaOverlay::Color kField = {1.0f, 1.0f, 1.0f, 1.0f};
const KovaOverlay::Color kText = {0.05f, 0.05f, 0.05f, 1.0f};
const KovaOverlay::Color kComposition = {0.1f, 0.3f, 0.8f, 1.0f};
const KovaOverlay::Color kCaret = {0.0f, 0.42f, 0.95f, 1.0f};

// A secure field shows one dot a character (a surrogate pair is one).
std::string Dots(const std::u16string& text) {
	std::string dots;
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) continue;
		dots += "\xE2\x80\xA2";
	}
	return dots;
}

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
	std::u16string text = KOVAKeyboardIOS::ToUtf16(keyboard->GetText().c_str());
	uint32_t caret = std::min<uint32_t>(keyboard->GetCaret(), (uint32_t)text.size());
	std::u16string before16 = text.substr(0, caret), after16 = text.substr(caret);
	std::string before = keyboard->IsSecure() ? Dots(before16) : KOVAKeyboardIOS::ToUtf8(before16);
	std::string after = keyboard->IsSecure() ? Dots(after16) : KOVAKeyboardIOS::ToUtf8(after16);
	const std::string& composition = keyboard->GetComposition();

	float x = FIELD_MARGIN, y = FIELD_MARGIN, fieldWidth = std::max(width - 2.0f * FIELD_MARGIN, 40.0f);
	overlay.FillRect(x, y, fieldWidth, FIELD_HEIGHT, kBorder);
	overlay.FillRect(x + 1, y + 1, fieldWidth - 2, FIELD_HEIGHT - 2, kField);

	// The text scrolls left when the caret would leave the field.
	float inner = fieldWidth - 16.0f;
	float beforeWidth = overlay.MeasureText(before, TEXT_SIZE);
	float compositionWidth = overlay.MeasureText(composition, TEXT_SIZE);
	float caretX = beforeWidth + compositionWidth;
	float scroll = std::max(0.0f, caretX - inner);
	float textX = x + 8.0f - scroll;
	float textY = y + (FIELD_HEIGHT - KovaOverlay::LineHeight(TEXT_SIZE)) / 2.0f;
	overlay.Text(textX, textY, before, TEXT_SIZE, kText);
	if (!composition.empty()) {
		overlay.Text(textX + beforeWidth, textY, composition, TEXT_SIZE, kComposition);
		overlay.FillRect(textX + beforeWidth, textY + KovaOverlay::LineHeight(TEXT_SIZE) - 1.0f, compositionWidth, 1.0f,
		                 kComposition);
	}
	overlay.Text(textX + caretX, textY, after, TEXT_SIZE, kText);
	overlay.FillRect(textX + caretX, textY, 2.0f, KovaOverlay::LineHeight(TEXT_SIZE), kCaret);
}

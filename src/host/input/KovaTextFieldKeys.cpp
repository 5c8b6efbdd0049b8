// KovaTextFieldKeys.cpp: the field's key bindings, through the platform host API's typing calls.
#include <host/input/KovaTextFieldKeys.h>
#include <aku/AKUPlatform.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <cstdint>

namespace KovaTextFieldKeys {

// The context may have no keyboard object, and that counts as no field, so the null check comes
// before the call.
bool FieldIsUp() {
	KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	return keyboard && keyboard->IsTakingInput();
}

bool HandleEvent(const SDL_Event& event) {
	if (event.type == SDL_TEXTINPUT) return AKUIosKeyboardInsertText(event.text.text);
	if (event.type == SDL_TEXTEDITING) return AKUIosKeyboardSetComposition(event.edit.text);
	// Key releases are never taken. The repeat flag is not looked at, so a held backspace or arrow
	// acts again on each repeated key-down.
	if (event.type != SDL_KEYDOWN) return false;
	SDL_Keymod mods = (SDL_Keymod)event.key.keysym.mod;
	switch (event.key.keysym.sym) {
		case SDLK_BACKSPACE:
			return AKUIosKeyboardDeleteBackward();
		case SDLK_DELETE:
			return AKUIosKeyboardDeleteForward();
		case SDLK_LEFT:
			return AKUIosKeyboardMoveCaret(-1);
		case SDLK_RIGHT:
			return AKUIosKeyboardMoveCaret(1);
		case SDLK_HOME:
			return AKUIosKeyboardSetCaret(0);
		case SDLK_END:
			// The largest index stands for the end, so the text's length need not be known here.
			return AKUIosKeyboardSetCaret(UINT32_MAX);
		case SDLK_v:
		case SDLK_INSERT: {
			// Paste: control-V, or shift-insert.
			bool paste = event.key.keysym.sym == SDLK_v ? (mods & KMOD_CTRL) != 0 : (mods & KMOD_SHIFT) != 0;
			// A plain v is not taken here; its letter arrives as SDL_TEXTINPUT.
			if (!paste || !FieldIsUp()) return false;
			// SDL's clipboard belongs to its video subsystem, so that is checked first. The
			// returned text is ours to free.
			if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_HasClipboardText()) {
				if (char* text = SDL_GetClipboardText()) {
					AKUIosKeyboardInsertText(text);
					SDL_free(text);
				}
			}
			// Taken even when the clipboard held nothing.
			return true;
		}
		case SDLK_RETURN:
		case SDLK_KP_ENTER:
			return AKUIosKeyboardPressReturn();
		case SDLK_ESCAPE:
			// Escape puts the keyboard away, as hiding the on-screen keyboard does.
			if (!FieldIsUp()) return false;
			AKUIosHideKeyboardField();
			AKUIosRaiseKeyboardReturn();
			return true;
		default:
			return false;
	}
}

} // namespace KovaTextFieldKeys

// KovaTextFieldKeys.h: desktop typing for the keyboard's text field: text, an input method's
// composition, backspace and delete, left, right, home and end, paste (control-V,
// shift-insert), return; escape hides the field and raises return. The engine's field of the
// current context takes them; KovaInputRouter decides when they go to it.
#pragma once
#include <SDL.h>

namespace KovaTextFieldKeys {

/// True while the current context's text field takes typing.
bool FieldIsUp();

/// Applies one event to the field; true when the field took it (a key without a binding, or
/// any event while no field takes typing, is not taken).
bool HandleEvent(const SDL_Event& event);

} // namespace KovaTextFieldKeys

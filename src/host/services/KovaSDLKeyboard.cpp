// KovaSDLKeyboard.cpp: SDL_StartTextInput and SDL_StopTextInput, when SDL's video runs.
#include <host/services/KovaSDLKeyboard.h>
#include <SDL.h>

void KovaSDLKeyboard::Show(const Options&) {
	if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void KovaSDLKeyboard::Hide() {
	if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

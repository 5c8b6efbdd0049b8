// KovaSDLUrlOpener.cpp: SDL_OpenURL; a failure is logged with SDL's reason.
#include <host/services/KovaSDLUrlOpener.h>
#include <host/app/KovaSystemLog.h>
#include <SDL.h>

bool KovaSDLUrlOpener::OpenURL(const char* url) {
	if (!url || !*url) return false;
	if (SDL_OpenURL(url) == 0) return true;
	KovaSystemLog("kova: no program opened the URL (%s)", SDL_GetError());
	return false;
}

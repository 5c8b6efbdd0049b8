// KOVAGLBackend.cpp: which backend is installed.
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/device/KOVAGLES2Backend.h>

// Holds and swaps the process-wide backend pointer; Install returns the old one, so nested
// installs are undone by reinstalling those pointers in reverse order.
KOVAGLBackend* KOVAGLBackend::sCurrent = &KOVAGLBackend::GetRealBackend();

KOVAGLBackend& KOVAGLBackend::GetRealBackend() {
	static KOVAGLES2Backend sReal;
	return sReal;
}

KOVAGLBackend* KOVAGLBackend::Install(KOVAGLBackend* backend) {
	KOVAGLBackend* previous = sCurrent;
	sCurrent = backend ? backend : &GetRealBackend();
	return previous;
}

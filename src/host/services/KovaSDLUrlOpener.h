// KovaSDLUrlOpener.h: opens URLs with the desktop's handler through SDL (which starts the
// handler program directly, never through a shell).
#pragma once
#include <platform/services/KOVAUrlOpener.h>

class KovaSDLUrlOpener : public KOVAUrlOpener {
public:
	bool OpenURL(const char* url) override;
};

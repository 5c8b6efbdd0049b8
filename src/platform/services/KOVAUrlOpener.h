// KOVAUrlOpener.h: hands a URL to the desktop's handler for its scheme (mail client, web
// browser). One process-wide opener, installed by the host; the default opens nothing.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>

class KOVAUrlOpener : public KOVAInstalledBackend<KOVAUrlOpener> {
public:
	virtual ~KOVAUrlOpener() = default;
	/// Opens the URL; false when nothing could take it. Never runs a shell.
	virtual bool OpenURL(const char* url) = 0;

	/// The behaviour without an installed backend.
	static KOVAUrlOpener& NullBackend();
};

// KOVAUrlOpener.h: hands a URL to the desktop's handler for its scheme (mail client, web
// browser). One process-wide opener, installed by the host; the default opens nothing.
#pragma once

class KOVAUrlOpener {
public:
	virtual ~KOVAUrlOpener() = default;
	/// Opens the URL; false when nothing could take it. Never runs a shell.
	virtual bool OpenURL(const char* url) = 0;

	/// The installed opener, or one that opens nothing.
	static KOVAUrlOpener& Get();
	/// Installs an opener (not owned; null restores the default).
	static void Install(KOVAUrlOpener* opener);
};

// KovaGameScheme.h: game:///path, the URL scheme through which the game's own pages read its
// files (its folder and mounted archives, through the engine's file layer). Only a page of the
// game's reads them: WebKit keeps web pages from loading a local scheme, and a request from a
// view that shows any other page is refused, but the document of the game page a load the
// game allowed goes to (KovaWpePage::ServesGameFile). A game page reads them by fetch and
// XMLHttpRequest too (each answer allows the game's origin), and frames no web page (a page it
// framed could read them as the game page does). Main thread only.
#pragma once
#include <host/web/KovaWebLibrary.h>
#include <string>

class KovaGameScheme {
public:
	/// Registers the scheme in a new context (the library, not owned, outlives it).
	static void Register(const KovaWebLibrary& library, WebKitWebContext* context);

	/// The game's file a game:/// URL's path names, or "" when it names none of the game's
	/// (a parent directory step, an empty name, a zero byte). The path is %-decoded.
	static std::string GamePath(const char* urlPath);
	/// The content type of a file, by its extension.
	static const char* MimeType(const std::string& path);
	/// What a game page may frame or embed: the game's files and what the page makes itself.
	static const char* const CONTENT_POLICY;

	/// The largest file the scheme serves, in bytes (the file layer reads it whole).
	static constexpr long LARGEST_FILE = 64L * 1024 * 1024;

private:
	static void OnRequest(WebKitURISchemeRequest* request, void* data);
};

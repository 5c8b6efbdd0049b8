// KovaGameScheme.cpp: the game's files for its pages, and the headers their answers carry.
#include <host/web/KovaGameScheme.h>
#include <host/web/KovaWpePage.h>
#include <core/files/vfs.h>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <utility>

const char* const KovaGameScheme::CONTENT_POLICY = "frame-src game: data: blob:; object-src game: data: blob:";

void KovaGameScheme::Register(const KovaWebLibrary& library, WebKitWebContext* context) {
	const char* scheme = KovaHostWebPage::GAME_SCHEME;
	library.webkit_web_context_register_uri_scheme(context, scheme, OnRequest, const_cast<KovaWebLibrary*>(&library),
	                                               nullptr);
	// The game's files are local: pages from the web cannot load or read them.
	WebKitSecurityManager* security = library.webkit_web_context_get_security_manager(context);
	library.webkit_security_manager_register_uri_scheme_as_local(security, scheme);
	library.webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
}

std::string KovaGameScheme::GamePath(const char* urlPath) {
	std::string path;
	for (const char* p = urlPath ? urlPath : ""; *p; ++p) {
		auto hex = [](char c) { return isdigit((unsigned char)c) ? c - '0' : isxdigit((unsigned char)c) ? (tolower(c) - 'a' + 10) : -1; };
		if (*p == '%' && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
			path += (char)(hex(p[1]) * 16 + hex(p[2]));
			p += 2;
		} else {
			path += *p;
		}
	}
	while (!path.empty() && path[0] == '/') path.erase(0, 1);
	if (path.empty() || path.find('\0') != std::string::npos) return std::string();
	// Each step stays inside the folder.
	size_t start = 0;
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos) end = path.size();
		if (path.compare(start, end - start, "..") == 0 && end - start == 2) return std::string();
		start = end + 1;
	}
	return path;
}

const char* KovaGameScheme::MimeType(const std::string& path) {
	static const std::pair<const char*, const char*> kTypes[] = {
	    {".html", "text/html"}, {".htm", "text/html"},        {".css", "text/css"},       {".js", "text/javascript"},
	    {".png", "image/png"},  {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},    {".gif", "image/gif"},
	    {".svg", "image/svg+xml"}, {".webp", "image/webp"},   {".json", "application/json"}, {".txt", "text/plain"},
	    // A page's sound and video: WebKit plays only what is served with a media type.
	    {".ogg", "audio/ogg"},  {".oga", "audio/ogg"},        {".opus", "audio/ogg"},     {".ogv", "video/ogg"},
	    {".wav", "audio/wav"},  {".mp3", "audio/mpeg"},       {".flac", "audio/flac"},    {".m4a", "audio/mp4"},
	    {".webm", "video/webm"}, {".mp4", "video/mp4"},
	};
	for (const auto& type : kTypes) {
		size_t length = strlen(type.first);
		if (path.size() >= length && strcasecmp(path.c_str() + path.size() - length, type.first) == 0) return type.second;
	}
	return "application/octet-stream";
}

void KovaGameScheme::OnRequest(WebKitURISchemeRequest* request, void* data) {
	const KovaWebLibrary& library = *static_cast<const KovaWebLibrary*>(data);
	// Only a page of the game's own reads its files: WebKit lets a page from anywhere else
	// ask for them by script, so the page the request comes from must be one of the game's,
	// or the request the game page a load goes to (the view's URL says neither: it names a
	// load asked or begun, not the page that asks).
	WebKitWebView* view = library.webkit_uri_scheme_request_get_web_view(request);
	KovaWpePage* page = view ? KovaWpePage::ForView(library, view) : nullptr;
	const char* uri = library.webkit_uri_scheme_request_get_uri(request);
	bool own = page && uri && page->ServesGameFile(uri);
	std::string path = own ? GamePath(library.webkit_uri_scheme_request_get_path(request)) : std::string();
	VfsFile* file = path.empty() ? nullptr : vfs_fopen(path.c_str(), "rb");
	long size = -1;
	if (file && vfs_fseek(file, 0, SEEK_END) == 0) size = vfs_ftell(file);
	if (!file || size < 0 || size > LARGEST_FILE || vfs_fseek(file, 0, SEEK_SET) != 0) {
		vfs_fclose(file);
		GError* error = library.g_error_new_literal(library.g_quark_from_static_string("kova-game-files"), 404,
		                                            "no such file in the game");
		library.webkit_uri_scheme_request_finish_error(request, error);
		library.g_error_free(error);
		return;
	}
	auto* bytes = static_cast<char*>(library.g_malloc(size > 0 ? (size_t)size : 1));
	size_t got = size > 0 ? vfs_fread(bytes, 1, (size_t)size, file) : 0;
	vfs_fclose(file);
	GInputStream* stream = library.g_memory_input_stream_new_from_data(bytes, (gssize)got, library.g_free);
	WebKitURISchemeResponse* response = library.webkit_uri_scheme_response_new(stream, (gint64)got);
	const char* type = MimeType(path);
	library.webkit_uri_scheme_response_set_content_type(response, type);
	// The scheme has no host, so WebKit sends a game page's fetch and XMLHttpRequest as
	// requests across origins: the answer allows the game's origin (and no other). A game page
	// frames no web page.
	SoupMessageHeaders* headers = library.soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
	std::string origin = std::string(KovaHostWebPage::GAME_SCHEME) + "://";
	library.soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
	library.soup_message_headers_append(headers, "Content-Security-Policy", CONTENT_POLICY);
	library.webkit_uri_scheme_response_set_http_headers(response, headers);  // the response takes them
	library.webkit_uri_scheme_request_finish_with_response(request, response);
	library.g_object_unref(response);
	library.g_object_unref(stream);
}

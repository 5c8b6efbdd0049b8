// KovaHostWebPage.cpp: the page's rectangles, its event queue and what scripts are told of its
// URL, and the URL a request loads.
#include <host/web/KovaHostWebPage.h>
#include <jansson.h>
#include <cctype>
#include <cstdlib>
#include <cstring>

const char* const KovaHostWebPage::GAME_SCHEME = "game";

KovaHostWebPage::~KovaHostWebPage() {
	if (mOwner) mOwner->PageGone(this);
}

void KovaHostWebPage::Layout(const Rect& page, const Rect* toolbar) {
	mPageRect = page;
	mHasToolbar = toolbar != nullptr;
	mToolbarRect = toolbar ? *toolbar : Rect{0, 0, 0, 0};
}

void KovaHostWebPage::SetHidden(bool pageHidden, bool toolbarHidden) {
	mPageHidden = pageHidden;
	mToolbarHidden = toolbarHidden;
}

void KovaHostWebPage::Queue(Event event) {
	mEvents.push_back(std::move(event));
}

KovaHostWebPage::Event* KovaHostWebPage::HeldStart() {
	for (auto it = mEvents.rbegin(); it != mEvents.rend(); ++it) {
		if (it->mKind == Event::STARTED) return it->mConfirmed ? nullptr : &*it;
	}
	return nullptr;
}

bool KovaHostWebPage::TakeEvent(Event& event) {
	// A failed load named its page while its failure was told; the view shows what it showed.
	if (mFailureShown) {
		mFailureShown = false;
		if (!mPageURL.empty()) mShownURL = mPageURL;
	}
	while (!mEvents.empty()) {
		Event& front = mEvents.front();
		if (front.mKind == Event::STARTED && !front.mConfirmed) {
			// Held until its page begins to arrive or another report follows; a load WebKit's
			// policy stopped before it began (a download, a refused navigation) raises no start.
			if (mEvents.size() < 2) return false;
			if (mEvents[1].mKind == Event::FAILED && mEvents[1].mNeverBegan) {
				mEvents.pop_front();
				continue;
			}
		}
		event = std::move(front);
		mEvents.pop_front();
		if (event.mKind != Event::SHOULD_START) mShownURL = event.mURL;
		if (event.mKind == Event::FINISHED || event.mKind == Event::MOVED) mPageURL = event.mURL;
		mFailureShown = event.mKind == Event::FAILED;
		if (event.mKind == Event::MOVED) continue;
		return true;
	}
	return false;
}

uint64_t KovaHostWebPage::NextSerial() {
	static uint64_t sPaintedFrames = 0;  // pages live on the main thread only
	return ++sPaintedFrames;
}

std::string KovaHostWebPage::ErrorJson(const char* domain, int code, const char* description, const std::string& url) {
	json_t* error = json_pack("{s:s, s:i, s:s, s:s%}", "domain", domain ? domain : "", "code", code, "description",
	                          description ? description : "", "URL", url.data(), url.size());
	if (!error) return "{}";
	char* text = json_dumps(error, JSON_COMPACT);
	json_decref(error);
	std::string json = text ? text : "{}";
	free(text);
	return json;
}

namespace {

// Whether a URL names its scheme ("http:", "file:", "about:"); a bare path does not.
bool HasScheme(const std::string& url) {
	size_t colon = url.find(':');
	if (colon == std::string::npos || colon == 0) return false;
	for (size_t i = 0; i < colon; ++i) {
		char c = url[i];
		bool ok = isalpha((unsigned char)c) || (i > 0 && (isdigit((unsigned char)c) || c == '+' || c == '-' || c == '.'));
		if (!ok) return false;
	}
	return true;
}

void AppendEscaped(std::string& out, unsigned char c) {
	static const char kHex[] = "0123456789ABCDEF";
	out += '%';
	out += kHex[c >> 4];
	out += kHex[c & 15];
}

// A file's name as a URL path: everything but the characters a path may hold is %-escaped
// (a '%', '?' or '#' in the name included).
std::string EscapePath(const std::string& path) {
	std::string out;
	for (unsigned char c : path) {
		if (isalnum(c) || (c != 0 && strchr("/-._~!$&'()*+,;=:@", c))) {
			out += (char)c;
		} else {
			AppendEscaped(out, c);
		}
	}
	return out;
}

// The length of the UTF-8 sequence at text[i], or 0 where none starts there (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, past U+10FFFF).
size_t Utf8Length(const std::string& text, size_t i) {
	auto byte = [&](size_t k) { return k < text.size() ? (unsigned char)text[k] : 0u; };
	unsigned lead = byte(i);
	size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
	if (length == 0) return 0;
	unsigned second = byte(i + 1);
	unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
	unsigned high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
	if (second < low || second > high) return 0;
	for (size_t k = 2; k < length; ++k) {
		if ((byte(i + k) & 0xc0) != 0x80) return 0;
	}
	return length;
}

// A URL's text with its control bytes, and bytes that are no UTF-8, %-escaped: WebKit takes a
// URL as a C string (a zero byte would end it there), drops tabs and line breaks from it, and
// drops a URL that is not UTF-8 without a word.
std::string EscapeControls(const std::string& text) {
	std::string out;
	for (size_t i = 0; i < text.size();) {
		unsigned char c = (unsigned char)text[i];
		size_t length = c < 0x80 ? 1 : Utf8Length(text, i);
		if (c < 0x20 || c == 0x7f || length == 0) {
			AppendEscaped(out, c);
			++i;
		} else {
			out.append(text, i, length);
			i += length;
		}
	}
	return out;
}

} // namespace

std::string KovaHostWebPage::URLOfRequest(const std::string& url) {
	if (url.empty()) return "about:blank";
	if (HasScheme(url)) return EscapeControls(url);
	// A file's name up to its query or fragment, which are kept as given.
	size_t end = url.find_first_of("?#");
	if (end == std::string::npos) end = url.size();
	std::string rest = EscapeControls(url.substr(end));
	if (url[0] == '/') return "file://" + EscapePath(url.substr(0, end)) + rest;
	return std::string(GAME_SCHEME) + ":///" + EscapePath(url.substr(0, end)) + rest;
}

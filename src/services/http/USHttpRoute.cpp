// USHttpRoute.cpp: a transfer's route from its URL and the proxy variables, read with
// libcurl's own URL parser and by libcurl's rules for the variables.
#include <services/http/USHttpRoute.h>
#include <curl/curl.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

/// One part of a parsed URL; empty when it has none.
STLString Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
	// curl_url_get allocates the text it hands back, so it is copied into the result and then
	// released; for an absent part the pointer stays null, which curl_free accepts.
	char* text = nullptr;
	STLString result;
	if (curl_url_get(url, part, &text, flags) == CURLUE_OK && text) result = text;
	curl_free(text);
	return result;
}

// Strips the brackets first and then the zone, so "[fe80::1%eth0]" becomes "fe80::1", a form
// inet_pton can read. A host with neither comes back unchanged.
STLString Unbracketed(STLString host) {
	if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
	size_t zone = host.find('%');  // an IPv6 zone names an interface, not an address
	if (zone != STLString::npos) host.resize(zone);
	return host;
}

/// The value of the first variable set among the names; empty when none is.
STLString Environment(std::initializer_list<const char*> names) {
	for (const char* name : names) {
		if (const char* value = getenv(name)) return value;
	}
	return STLString();
}

// Tries IPv4 first, then IPv6. On success the bytes are in network order and family tells how many
// count: the first 4 for AF_INET, all 16 for AF_INET6.
bool ParseAddress(const STLString& text, int& family, unsigned char (&bytes)[16]) {
	if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
		family = AF_INET;
		return true;
	}
	if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
		family = AF_INET6;
		return true;
	}
	return false;
}

/// Whether the address lies in the network `entry` (an address, with "/bits" or without).
bool AddressMatches(int family, const unsigned char (&address)[16], const STLString& entry) {
	size_t slash = entry.find('/');
	STLString network = Unbracketed(entry.substr(0, slash));
	int entryFamily = 0;
	unsigned char bytes[16] = {};
	if (!ParseAddress(network, entryFamily, bytes) || entryFamily != family) return false;
	const int size = family == AF_INET ? 32 : 128;
	int bits = size;
	if (slash != STLString::npos) {
		char* end = nullptr;
		long value = strtol(entry.c_str() + slash + 1, &end, 10);
		if (!end || *end || value < 0 || value > size) return false;
		bits = (int)value;
	}
	for (int i = 0; i < bits; ++i) {
		int mask = 0x80 >> (i % 8);
		if ((address[i / 8] & mask) != (bytes[i / 8] & mask)) return false;
	}
	return true;
}

} // namespace

std::vector<STLString> USHttpEndpoint::Addresses() const {
	std::vector<STLString> addresses;
	if (mHost.empty()) return addresses;
	int family = 0;
	unsigned char bytes[16] = {};
	if (ParseAddress(mHost, family, bytes)) {
		addresses.push_back(mHost);
		return addresses;
	}
	STLString lower = mHost;
	for (char& c : lower) c = (char)tolower((unsigned char)c);
	// With case folded and one root dot dropped, "LocalHost." is recognized as "localhost"; the
	// resolver below still gets mHost as written.
	if (!lower.empty() && lower.back() == '.') lower.pop_back();
	const STLString suffix = ".localhost";
	if (lower == "localhost" ||
	    (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)) {
		return {"127.0.0.1", "::1"};
	}
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	// Asking for a single socket type keeps getaddrinfo from listing an address once for each
	// type.
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* found = nullptr;
	if (getaddrinfo(mHost.c_str(), nullptr, &hints, &found) != 0) return addresses;
	for (addrinfo* entry = found; entry; entry = entry->ai_next) {
		char text[INET6_ADDRSTRLEN] = {};
		const void* address = nullptr;
		if (entry->ai_family == AF_INET) address = &((const sockaddr_in*)entry->ai_addr)->sin_addr;
		if (entry->ai_family == AF_INET6) address = &((const sockaddr_in6*)entry->ai_addr)->sin6_addr;
		if (address && inet_ntop(entry->ai_family, address, text, sizeof(text))) addresses.emplace_back(text);
	}
	freeaddrinfo(found);
	return addresses;
}

bool USHttpRoute::NoProxyMatches(const char* list, const STLString& hostIn) {
	if (!list || !*list) return false;
	// The wildcard counts only when it is the entire list; inside a longer list "*" is compared as
	// ordinary text.
	if (strcmp(list, "*") == 0) return true;
	STLString host = Unbracketed(hostIn);
	int family = 0;
	unsigned char address[16] = {};
	const bool isAddress = ParseAddress(host, family, address);
	if (!isAddress && !host.empty() && host.back() == '.') host.pop_back();

	const char* at = list;
	while (*at) {
		while (*at == ',' || isspace((unsigned char)*at)) ++at;
		const char* end = at;
		while (*end && *end != ',' && !isspace((unsigned char)*end)) ++end;
		STLString entry(at, end);
		at = end;
		if (entry.empty()) continue;
		if (isAddress) {
			if (AddressMatches(family, address, entry)) return true;
			continue;
		}
		if (entry.front() == '.') entry.erase(0, 1);
		if (!entry.empty() && entry.back() == '.') entry.pop_back();
		if (entry.empty() || entry.size() > host.size()) continue;
		// Lines the entry up with the end of the host. For "api.example.com" and "example.com"
		// start is 15 - 11 = 4 and host[3] is a dot, so it matches; "badexample.com" gives start 3
		// with a "d" before it, so it does not.
		size_t start = host.size() - entry.size();
		if (strcasecmp(host.c_str() + start, entry.c_str()) == 0 && (start == 0 || host[start - 1] == '.')) return true;
	}
	return false;
}

USHttpRoute USHttpRoute::ForUrl(const char* text) {
	USHttpRoute route;
	CURLU* url = curl_url();
	if (!url) return route;
	if (text && curl_url_set(url, CURLUPART_URL, text, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
		STLString scheme = Part(url, CURLUPART_SCHEME);
		for (char& c : scheme) c = (char)tolower((unsigned char)c);
		route.mServer.mHost = Unbracketed(Part(url, CURLUPART_HOST));
		route.mServer.mPort = atol(Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());

		// libcurl never reads "HTTP_PROXY": a web server's scripts see a request header there.
		STLString lower = scheme + "_proxy", upper = lower;
		for (char& c : upper) c = (char)toupper((unsigned char)c);
		STLString proxy = scheme == "http" ? Environment({lower.c_str()}) : Environment({lower.c_str(), upper.c_str()});
		if (proxy.empty()) proxy = Environment({"all_proxy", "ALL_PROXY"});
		STLString exempt = Environment({"no_proxy", "NO_PROXY"});
		if (!proxy.empty() && !NoProxyMatches(exempt.c_str(), route.mServer.mHost)) {
			// A proxy without a scheme is an HTTP proxy; without a port, libcurl's default
			// for its kind.
			if (proxy.find("://") == STLString::npos) proxy = "http://" + proxy;
			// The handle is reused: an absolute URL replaces what it held, so the server's parts
			// had to be copied out first. If the proxy text does not parse, mProxy stays unknown
			// and FirstHop gives the server.
			if (curl_url_set(url, CURLUPART_URL, proxy.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
				STLString proxyScheme = Part(url, CURLUPART_SCHEME);
				for (char& c : proxyScheme) c = (char)tolower((unsigned char)c);
				route.mProxy.mHost = Unbracketed(Part(url, CURLUPART_HOST));
				STLString port = Part(url, CURLUPART_PORT);
				route.mProxy.mPort = !port.empty() ? atol(port.c_str()) : proxyScheme == "https" ? 443 : 1080;
			}
		}
	}
	curl_url_cleanup(url);
	return route;
}

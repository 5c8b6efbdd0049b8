// USHttpRoute.h: where a transfer's connection goes, worked out from its URL and the proxy
// setting before it connects: the URL's server, and the proxy in between when there is one.
#pragma once
#include <core/strings/STLString.h>
#include <vector>

/// A host and port a connection is made to.
struct USHttpEndpoint {
	STLString mHost;  ///< a name or an address (IPv6 without brackets); empty when unknown
	long mPort = 0;

	bool IsKnown() const { return !mHost.empty() && mPort > 0; }
	/// Its addresses, as text: an address itself; "localhost" and names under it the loopback
	/// addresses, as libcurl takes them; any other name through the system's resolver (which
	/// may block: callers resolve only names they must).
	std::vector<STLString> Addresses() const;
};

struct USHttpRoute {
	USHttpEndpoint mServer;  ///< the URL's host and port (the scheme's default when none)
	USHttpEndpoint mProxy;   ///< the proxy the transfer goes through; unknown when it goes direct

	/// The endpoint the transfer's own connection goes to: the proxy, else the server.
	const USHttpEndpoint& FirstHop() const { return mProxy.IsKnown() ? mProxy : mServer; }

	/// The route libcurl takes for the URL when no proxy option is set, read from the
	/// environment as libcurl reads it: the scheme's variable ("http_proxy" in lower case
	/// only; "https_proxy", then "HTTPS_PROXY"), else "all_proxy", then "ALL_PROXY", unless
	/// "no_proxy" (or "NO_PROXY") names the host. A URL that cannot be read has no route.
	static USHttpRoute ForUrl(const char* url);
	/// Whether a no-proxy list exempts the host: "*" exempts every host; otherwise the list's
	/// entries (split at commas and white space) match a name itself or as a domain it lies
	/// in (a leading dot ignored), case aside, and an address itself or, written with a
	/// "/bits" suffix, as a network it lies in.
	static bool NoProxyMatches(const char* list, const STLString& host);
};

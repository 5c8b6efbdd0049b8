// HttpRouteTest.cpp: a transfer's route from its URL and the proxy variables, known before
// it connects, as libcurl reads them.
#include <services/http/USHttpRoute.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both spellings are listed, so a proxy set on the machine that runs the tests cannot change a
// case's result.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

/// Clears the proxy variables for its life and puts the test's own in place; restores them.
class ProxyEnvironment {
public:
	// Saves and clears all the variables before it sets any. Mixing the two steps could wipe a
	// value just set, or save it as the old one. Names in `set` have to come from kProxyVariables,
	// as others would not be put back.
	explicit ProxyEnvironment(const std::vector<std::pair<const char*, const char*>>& set) {
		for (const char* name : kProxyVariables) {
			const char* value = getenv(name);
			// "\x01" marks a variable that was not set at all. An empty string could not do so,
			// because a variable may be set and empty.
			mSaved.emplace_back(name, value ? std::string(value) : std::string("\x01"));
			unsetenv(name);
		}
		for (const auto& [name, value] : set) setenv(name, value, 1);
	}
	~ProxyEnvironment() {
		for (const auto& [name, value] : mSaved) {
			if (value == "\x01") unsetenv(name.c_str());
			else setenv(name.c_str(), value.c_str(), 1);
		}
	}

private:
	// Holds copies of name and value, since the pointer from getenv may not stay valid once the
	// environment changes.
	std::vector<std::pair<std::string, std::string>> mSaved;
};

} // namespace

TEST(HttpRouteTest, TheRouteComesFromTheUrlAndTheProxyVariables) {
	struct Case {
		const char* mWhat;
		std::vector<std::pair<const char*, const char*>> mEnvironment;
		const char* mUrl;
		const char* mServer;  // host:port, "" when the URL cannot be read
		const char* mProxy;   // host:port, "" when the transfer goes direct
	};
	const Case cases[] = {
	    {"an address and a port", {}, "http://127.0.0.1:8080/x", "127.0.0.1:8080", ""},
	    {"the scheme's default port", {}, "https://example.com/x", "example.com:443", ""},
	    {"an IPv6 address", {}, "http://[::1]:81/", "::1:81", ""},
	    {"no scheme is HTTP, as libcurl guesses", {}, "localhost/x", "localhost:80", ""},
	    {"a malformed URL", {}, "http://", "", ""},
	    {"http_proxy without a scheme is an HTTP proxy", {{"http_proxy", "127.0.0.1:3128"}}, "http://a.test/",
	     "a.test:80", "127.0.0.1:3128"},
	    {"HTTP_PROXY is never read", {{"HTTP_PROXY", "127.0.0.1:3128"}}, "http://a.test/", "a.test:80", ""},
	    {"HTTPS_PROXY is read for HTTPS", {{"HTTPS_PROXY", "p.test:8443"}}, "https://a.test/", "a.test:443", "p.test:8443"},
	    {"https_proxy first", {{"https_proxy", "one.test:1"}, {"HTTPS_PROXY", "two.test:2"}}, "https://a.test/",
	     "a.test:443", "one.test:1"},
	    {"the scheme's variable is not another scheme's", {{"https_proxy", "p.test:1"}}, "http://a.test/", "a.test:80", ""},
	    {"all_proxy for any scheme, a SOCKS proxy's default port", {{"ALL_PROXY", "socks5h://p.test"}}, "http://a.test/",
	     "a.test:80", "p.test:1080"},
	    {"an HTTPS proxy's default port", {{"http_proxy", "https://p.test"}}, "http://a.test/", "a.test:80", "p.test:443"},
	    {"no_proxy names the host", {{"http_proxy", "p.test:1"}, {"no_proxy", "b.test, a.test"}}, "http://a.test/",
	     "a.test:80", ""},
	    {"NO_PROXY names the domain, case aside", {{"http_proxy", "p.test:1"}, {"NO_PROXY", ".A.Test"}},
	     "http://x.a.test/", "x.a.test:80", ""},
	    {"a name that merely ends alike", {{"http_proxy", "p.test:1"}, {"no_proxy", "a.test"}}, "http://xa.test/",
	     "xa.test:80", "p.test:1"},
	    {"no_proxy *", {{"all_proxy", "p.test:1"}, {"no_proxy", "*"}}, "http://a.test/", "a.test:80", ""},
	    {"no_proxy's network", {{"http_proxy", "p.test:1"}, {"no_proxy", "10.0.0.0/8"}}, "http://10.1.2.3/",
	     "10.1.2.3:80", ""},
	    {"outside no_proxy's network", {{"http_proxy", "p.test:1"}, {"no_proxy", "10.0.0.0/8"}}, "http://11.0.0.1/",
	     "11.0.0.1:80", "p.test:1"},
	    {"no_proxy's IPv6 address", {{"http_proxy", "p.test:1"}, {"no_proxy", "::1"}}, "http://[::1]:8/", "::1:8", ""},
	};
	// Writes an endpoint as the table does: an unknown one becomes "". IPv6 hosts carry no
	// brackets, so host ::1 with port 81 reads "::1:81".
	auto text = [](const USHttpEndpoint& endpoint) {
		return endpoint.IsKnown() ? endpoint.mHost + ":" + std::to_string(endpoint.mPort) : std::string();
	};
	for (const Case& c : cases) {
		// Has to exist before ForUrl is called. It ends with each turn of the loop, so no row sees
		// the variables of the one before.
		ProxyEnvironment environment(c.mEnvironment);
		USHttpRoute route = USHttpRoute::ForUrl(c.mUrl);
		EXPECT_EQ(text(route.mServer), c.mServer) << c.mWhat;
		EXPECT_EQ(text(route.mProxy), c.mProxy) << c.mWhat;
		// The first hop is the proxy if the row names one, otherwise the server. For the malformed
		// URL both are "", so the hop must be unknown too.
		EXPECT_EQ(text(route.FirstHop()), *c.mProxy ? c.mProxy : c.mServer) << c.mWhat;
	}
}

TEST(HttpRouteTest, LocalhostIsTheLoopbackWithoutTheResolver) {
	for (const char* name : {"localhost", "LOCALHOST.", "game.localhost"}) {
		USHttpEndpoint endpoint{name, 80};
		EXPECT_EQ(endpoint.Addresses(), (std::vector<STLString>{"127.0.0.1", "::1"})) << name;
	}
	// An address given as the host comes back as the single entry, unchanged.
	USHttpEndpoint address{"10.0.0.1", 80};
	EXPECT_EQ(address.Addresses(), std::vector<STLString>{"10.0.0.1"});
}

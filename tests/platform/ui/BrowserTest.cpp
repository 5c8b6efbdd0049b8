// BrowserTest.cpp: URLs handed to the browser: parameters escaped (keys and values), the
// separator chosen by the query already there, and only http, https and mailto opened.
#include "FakeOpener.h"
#include <aku/AKUPlatform.h>
#include <platform/app/KOVAAppInfo.h>
#include <platform/services/KOVAUrlOpener.h>
#include <platform/ui/KOVASafariIOS.h>
#include <support/TestContext.h>

TEST(BrowserTest, ParametersAreEscaped) {
	const struct {
		const char* mUrl;
		std::map<std::string, std::string> mParams;
		const char* mResult;
	} cases[] = {
		{"http://a.example/p", {{"a", "1 2"}}, "http://a.example/p?a=1%202"},
		{"http://a.example/p?x=1", {{"b", "&"}}, "http://a.example/p?x=1&b=%26"},
		{"http://a.example/p", {}, "http://a.example/p?"},
		{"http://a.example/p", {{"k&=y", "!*'();:@&=+$,/?%#[]"}, {"a", "\xC3\xA9"}},
		 "http://a.example/p?a=%C3%A9&k%26%3Dy=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
		{"http://a.example/p#frag?x", {{"a", "b"}}, "http://a.example/p#frag?x?a=b"},
	};
	// The parameters come from a std::map, so they appear in key order whatever order they were
	// given in: "a" precedes "k&=y". Escaping works on bytes, so the two-byte é becomes %C3%A9. An
	// empty map still adds the "?".
	for (const auto& c : cases) EXPECT_EQ(KOVASafariIOS::MakeURL(c.mUrl, c.mParams), c.mResult) << c.mUrl;
}

TEST(BrowserTest, OnlyWebAndMailUrlsOpen) {
	const struct {
		const char* mUrl;
		bool mOpens;
	} cases[] = {
		{"http://a.example/", true},
		{"HTTPS://a.example/x?y=1", true},
		{"mailto:someone@example.com", true},
		{"file:///etc/passwd", false},
		{"javascript:alert(1)", false},
		{"ftp://a.example/", false},
		{"/usr/bin/xterm", false},
		{"http:relative", false},
		{"", false},
	};
	FakeOpener opener;
	KOVAUrlOpener::Install(&opener);
	for (const auto& c : cases) {
		// Cleared for each case so the count belongs to one URL. Checking both the return value
		// and the count proves that a refused URL never reached the opener. The scheme is matched
		// without regard to case, but "http:relative" fails for lack of "//".
		opener.mOpened.clear();
		EXPECT_EQ(KOVASafariIOS::OpenURL(c.mUrl), c.mOpens) << c.mUrl;
		EXPECT_EQ(opener.mOpened.size(), c.mOpens ? 1u : 0u) << c.mUrl;
	}
	// The installed pointer refers to a local object, so it must be removed before that object
	// goes out of scope.
	KOVAUrlOpener::Install(nullptr);
}

TEST(BrowserTest, ScriptsOpenThroughTheOpener) {
	TestContext context;
	AKUIosInit(KOVAAppInfo());
	FakeOpener opener;
	KOVAUrlOpener::Install(&opener);
	// The empty and file URLs leave no trace. Booleans and tables are dropped from the parameters,
	// while numbers are written as text. Number keys become text too, so 1, 2 and 2.5 sort before
	// "k".
	TestLua::Exec("KOVASafariIOS.openURL('')\n"
	              "KOVASafariIOS.openURL('https://a.example/')\n"
	              "KOVASafariIOS.openURL('file:///etc/passwd')\n"
	              "KOVASafariIOS.openURLWithParams('http://a.example/q', {name = 'a b', n = 0.5, flag = true, t = {}})\n"
	              // An array-style table opened the bare URL: its number keys were left out.
	              "KOVASafariIOS.openURLWithParams('http://a.example/a', {'v', 2, [2.5] = 'x', k = 'w'})\n");
	KOVAUrlOpener::Install(nullptr);
	EXPECT_EQ(opener.mOpened, (std::vector<std::string>{"https://a.example/", "http://a.example/q?n=0.5&name=a%20b",
	                                                     "http://a.example/a?1=v&2=2&2.5=x&k=w"}));
}

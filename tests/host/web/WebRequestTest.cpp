// WebRequestTest.cpp: the URL a web view's loadRequest loads, for names of the game's folder,
// absolute paths and URLs.
#include <host/web/KovaHostWebPage.h>
#include <gtest/gtest.h>

TEST(WebRequestTest, NamesBecomeTheURLsTheyName) {
	const std::pair<std::string, std::string> cases[] = {
	    {"pages/help.html", "game:///pages/help.html"},
	    // The query and fragment stay what they are (they were escaped into the file's name).
	    {"pages/help.html?x=1#y", "game:///pages/help.html?x=1#y"},
	    {"help.html#top", "game:///help.html#top"},
	    {"/srv/pages/a b.html?q=a b", "file:///srv/pages/a%20b.html?q=a b"},
	    // A file's name is escaped as a path: its '%' is a character of the name.
	    {"100%.html", "game:///100%25.html"},
	    {"game:///pages/help.html?x=1", "game:///pages/help.html?x=1"},
	    {"https://example.com/a?b#c", "https://example.com/a?b#c"},
	    // Nothing loads about:blank, as a request for it does.
	    {"", "about:blank"},
	    // A zero byte and line breaks are part of the name, not its end.
	    {std::string("help.html\0.png", 14), "game:///help.html%00.png"},
	    {std::string("http://h/a\0b", 12), "http://h/a%00b"},
	    {"a\nb.html", "game:///a%0Ab.html"},
	    // Bytes that are no UTF-8 are escaped (WebKit would drop the URL); UTF-8 stays.
	    {"http://127.0.0.1:8/\xffx", "http://127.0.0.1:8/%FFx"},
	    {"http://h/caf\xc3\xa9/\xc3", "http://h/caf\xc3\xa9/%C3"},
	    {"http://h/\xed\xa0\x80\xe0\x80\xaf", "http://h/%ED%A0%80%E0%80%AF"},
	    {"http://h/\xf0\x9f\x99\x82\xf4\x90\x80\x80", "http://h/\xf0\x9f\x99\x82%F4%90%80%80"},
	};
	for (const auto& [name, url] : cases) EXPECT_EQ(KovaHostWebPage::URLOfRequest(name), url) << name;
}

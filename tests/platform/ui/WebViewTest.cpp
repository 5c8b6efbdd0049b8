// WebViewTest.cpp: web views over a fake page backend: the toolbar's share of the rectangle,
// the should-start listener's veto, Done, JavaScript, and the null desktop backend, where
// everything answers as before initWebView.
#include <aku/AKUPlatform.h>
#include <platform/app/KOVAAppInfo.h>
#include <platform/services/KOVAWebPage.h>
#include <support/TestContext.h>

namespace {

struct FakePage : KOVAWebPage {
	Delegate* mDelegate = nullptr;
	std::string mLayout;
	std::string mHidden;
	std::vector<std::string> mLoaded;
	FakePage** mAlive;

	explicit FakePage(FakePage** alive) : mAlive(alive) { *mAlive = this; }
	// The clear does not check whose address is stored, so an old page has to be destroyed before
	// a successor is built, or the pointer would end up null.
	~FakePage() override { *mAlive = nullptr; }
	void SetDelegate(Delegate* delegate) override { mDelegate = delegate; }
	void Layout(const Rect& page, const Rect* toolbar) override {
		char text[128];
		snprintf(text, sizeof(text), "page %d %d %d %d", page.mX, page.mY, page.mWidth, page.mHeight);
		mLayout = text;
		if (toolbar) {
			snprintf(text, sizeof(text), " toolbar %d %d %d %d", toolbar->mX, toolbar->mY, toolbar->mWidth,
			         toolbar->mHeight);
			// Appended only for a non-null toolbar, so a layout string without this part means the
			// web view passed null.
			mLayout += text;
		}
	}
	void SetHidden(bool page, bool toolbar) override {
		mHidden = std::string(page ? "page hidden" : "page shown") + (toolbar ? ", toolbar hidden" : ", toolbar shown");
	}
	void SetOptions(bool, bool, bool) override {}
	// A load asks the delegate first, as a browser engine does.
	void LoadRequest(const std::string& url) override {
		// A veto returns before anything is recorded or reported, so a blocked URL shows up
		// neither in mLoaded nor in the events.
		if (mDelegate && !mDelegate->ShouldStartLoad(url, NAVIGATION_OTHER)) return;
		mLoaded.push_back(url);
		if (mDelegate) mDelegate->DidStartLoad();
		if (mDelegate) mDelegate->DidFinishLoad();
	}
	void LoadHTML(const std::string& html, const std::string* base) override {
		// HTML is recorded without asking the delegate. A null base adds nothing, while a given
		// one follows after " @".
		mLoaded.push_back(html + (base ? " @" + *base : ""));
	}
	void GoBack() override {}
	void GoForward() override {}
	void Reload() override {}
	void StopLoading() override {}
	bool CanGoBack() override { return true; }
	bool CanGoForward() override { return false; }
	bool IsLoading() override { return false; }
	std::string CurrentURL() override { return mLoaded.empty() ? "" : mLoaded.back(); }
	bool RunJavaScript(const std::string& script, std::string& result) override {
		if (script != "1+1") return false;
		result = "2";
		return true;
	}
};

struct FakeBackend : KOVAWebViewBackend {
	FakePage* mPage = nullptr;
	// Ownership goes to the caller; mPage only observes the page and is reset by the page's
	// destructor.
	std::unique_ptr<KOVAWebPage> CreatePage() override { return std::unique_ptr<KOVAWebPage>(new FakePage(&mPage)); }
};

class WebViewTest : public ContextTest {
protected:
	FakeBackend mBackend;
	void SetUp() override {
		ContextTest::SetUp();
		AKUIosInit(KOVAAppInfo());
		KOVAWebViewBackend::Install(&mBackend);
		Exec("web = KOVAWebViewIOS.new()\nevents = {}\n"
		     "for _, id in ipairs({ KOVAWebViewIOS.WEB_VIEW_DID_START_LOAD, KOVAWebViewIOS.WEB_VIEW_DID_FINISH_LOAD }) do\n"
		     "  web:setListener(id, function(self) events[#events + 1] = id .. tostring(self == web) end)\n"
		     "end");
	}
	void TearDown() override {
		// The page's destructor writes into mBackend, so the object is collected while the backend
		// and the Lua state are both still there.
		Exec("web = nil; collectgarbage()");
		KOVAWebViewBackend::Install(nullptr);
		ContextTest::TearDown();
	}
};

} // namespace

TEST_F(WebViewTest, ToolbarDoneAndLoads) {
	Exec("web:initWebView(0, 0, 480, 320)");
	ASSERT_NE(mBackend.mPage, nullptr);
	// The toolbar takes the top 44 of the 320 high rectangle; the page starts at y 44 and keeps
	// 320 - 44 = 276.
	EXPECT_EQ(mBackend.mPage->mLayout, "page 0 44 480 276 toolbar 0 0 480 44");
	EXPECT_EQ(mBackend.mPage->mHidden, "page shown, toolbar shown");
	// Done hides both, raising nothing; show brings them back.
	mBackend.mPage->mDelegate->DonePressed();
	EXPECT_EQ(mBackend.mPage->mHidden, "page hidden, toolbar hidden");
	EXPECT_EQ(Eval("web:isHidden()"), "true");
	Exec("web:show()");
	EXPECT_EQ(mBackend.mPage->mHidden, "page shown, toolbar shown");

	// The should-start listener decides: false and nil block, true lets the page load.
	Exec("answer = false\n"
	     "web:setListener(KOVAWebViewIOS.SHOULD_START_LOAD_WITH_REQUEST, function(self, url, kind) asked = url .. ' ' .. kind; return answer end)\n"
	     "web:loadRequest('http://a.example/1')\nanswer = nil\nweb:loadRequest('http://a.example/2')\n"
	     "answer = true\nweb:loadRequest('http://a.example/3')");
	EXPECT_EQ(mBackend.mPage->mLoaded, std::vector<std::string>{"http://a.example/3"});
	EXPECT_EQ(Eval("asked"), "http://a.example/3 5");
	// Three requests leave one pair, as two were blocked: start (3), then finish (2). Each "true"
	// says the listener got the web object itself as self.
	EXPECT_EQ(Eval("table.concat(events, ' ')"), "3true 2true");
	EXPECT_EQ(Eval("web:getCurrentRequest()"), "http://a.example/3");
	EXPECT_EQ(Eval("web:runJavaScript('1+1')"), "2");
	Exec("web:loadData('x', 'y')\nweb:loadHTML('<p>', 'http://base/')");
	EXPECT_EQ(mBackend.mPage->mLoaded.back(), "<p> @http://base/");
	EXPECT_EQ(Eval("web:canGoBack() and web:getScalesPageToFit()"), "true");

	// Without the toolbar the page takes the whole rectangle and show keeps the toolbar hidden.
	Exec("web:hasToolBar(false)\nweb:initWebView(10, 20, 300, 200)\nweb:hideWebView()\nweb:show()");
	EXPECT_EQ(mBackend.mPage->mLayout, "page 10 20 300 200");
	EXPECT_EQ(mBackend.mPage->mHidden, "page shown, toolbar hidden");
	// Closing removes the page; later calls behave as before initWebView.
	Exec("web:closeWebView()");
	EXPECT_EQ(mBackend.mPage, nullptr);
	EXPECT_EQ(Eval("web:canGoBack()"), "false");
	// The extra parentheses cut the call to exactly one value, so a call returning nothing also
	// reads as nil.
	EXPECT_EQ(Eval("(web:getCurrentRequest())"), "nil");
}

TEST_F(WebViewTest, TheDesktopHasNoPages) {
	KOVAWebViewBackend::Install(nullptr);
	Exec("web:initWebView(0, 0, 480, 320)\nweb:loadRequest('http://a.example/')\nweb:show()");
	// The chain gives false only if the first three answers are false or nil and the last is
	// false.
	EXPECT_EQ(Eval("web:isHidden() or web:isLoading() or web:canGoForward() or web:getScalesPageToFit()"), "false");
	EXPECT_EQ(Eval("(web:runJavaScript('1+1'))"), "nil");
	EXPECT_EQ(Eval("#events"), "0");
	// A page dropped with its object stops reporting.
	KOVAWebViewBackend::Install(&mBackend);
	Exec("other = KOVAWebViewIOS.new()\nother:initWebView(0, 0, 100, 100)\nother = nil\ncollectgarbage()\ncollectgarbage()");
	// The destructor has cleared the pointer, so collecting the Lua object also destroyed the page
	// it owned.
	EXPECT_EQ(mBackend.mPage, nullptr);
}

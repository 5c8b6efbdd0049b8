// WebPageEventsTest.cpp: what a web view's listeners are told of a page's reports: a start held
// until its load is known to happen, dropped for a load that never began, and the page each
// event (and getCurrentRequest after it) names.
#include <host/web/KovaHostWebPage.h>
#include <gtest/gtest.h>

namespace {

using Event = KovaHostWebPage::Event;

// A page whose reports the test makes, as WebKit's callbacks would.
struct ReportingPage : KovaHostWebPage {
	ReportingPage() : KovaHostWebPage(nullptr, 1) {}
	void SetOptions(bool, bool, bool) override {}
	void LoadRequest(const std::string&) override {}
	void LoadHTML(const std::string&, const std::string*) override {}
	void GoBack() override {}
	void GoForward() override {}
	void Reload() override {}
	void StopLoading() override {}
	bool CanGoBack() override { return false; }
	bool CanGoForward() override { return false; }
	bool IsLoading() override { return false; }
	bool RunJavaScript(const std::string&, std::string&) override { return false; }
	void Decide(Event&, bool) override {}
	void Drop(Event&) const override {}

	void Report(Event::Kind kind, const std::string& url, bool neverBegan = false) {
		Event event{kind, url};
		event.mNeverBegan = neverBegan;
		Queue(std::move(event));
	}
	void Commit() {
		if (Event* start = HeldStart()) start->mConfirmed = true;
	}
	// What the listeners hear now, each event with the page getCurrentRequest names while it
	// is told; then what it names after.
	std::string Tell() {
		static const char* const kNames[] = {"should", "start", "finish", "fail", "moved"};
		std::string told;
		Event event;
		while (TakeEvent(event)) told += std::string(kNames[event.mKind]) + "@" + CurrentURL() + " ";
		return told + "then " + CurrentURL();
	}
};

} // namespace

TEST(WebPageEventsTest, StartsAreToldForLoadsThatHappen) {
	ReportingPage page;
	page.Report(Event::STARTED, "game:///a.html");
	// Held until the page arrives.
	EXPECT_EQ(page.Tell(), "then ");
	page.Commit();
	page.Report(Event::FINISHED, "game:///a.html");
	EXPECT_EQ(page.Tell(), "start@game:///a.html finish@game:///a.html then game:///a.html");

	// A load that fails on its way is started and failed, named while its failure is told;
	// the view then names the page it still shows.
	page.Report(Event::SHOULD_START, "game:///missing.html");
	page.Report(Event::STARTED, "game:///missing.html");
	page.Report(Event::FAILED, "game:///missing.html");
	EXPECT_EQ(page.Tell(), "should@game:///a.html start@game:///missing.html fail@game:///missing.html then game:///a.html");

	// A download or a refused navigation never began: no start (regression: a start and a
	// failure for a load that never happened).
	page.Report(Event::STARTED, "game:///pages.zip");
	page.Report(Event::FAILED, "game:///pages.zip", true);
	EXPECT_EQ(page.Tell(), "fail@game:///pages.zip then game:///a.html");

	// A move without a load is told to no listener; the page is where it moved.
	page.Report(Event::MOVED, "game:///a.html#b");
	EXPECT_EQ(page.Tell(), "then game:///a.html#b");
}

TEST(WebPageEventsTest, AFailedFirstLoadNamesItsPage) {
	// Nothing shown yet: the failed page stays named (regression: "").
	ReportingPage page;
	page.Report(Event::STARTED, "game:///missing.html");
	page.Report(Event::FAILED, "game:///missing.html");
	EXPECT_EQ(page.Tell(), "start@game:///missing.html fail@game:///missing.html then game:///missing.html");
}

// KovaStandInPage.h: the page a web view gets where web views are not available (no WebKit
// runtime, a helper program missing, too little address space): it shows nothing and takes no
// input, gives no script results, and fails each load in the next frame update with
// DID_FAIL_LOAD_WITH_ERROR saying why, so a game waiting for a load's end is never left
// waiting. Main thread only.
#pragma once
#include <host/web/KovaHostWebPage.h>

class KovaStandInPage : public KovaHostWebPage {
public:
	/// The failure's domain; its description is "web views are not available: " and why.
	static const char* const ERROR_DOMAIN;

	/// The failure of a load of url where web views are not available (why says why).
	static Event Failure(const std::string& url, const std::string& why);

	/// why: what keeps web views from this machine.
	KovaStandInPage(Owner* owner, uint64_t id, std::string why)
		: KovaHostWebPage(owner, id), mWhy(std::move(why)) {}

	// KOVAWebPage
	void SetOptions(bool, bool, bool) override {}
	void LoadRequest(const std::string& url) override { Fail(URLOfRequest(url)); }
	void LoadHTML(const std::string&, const std::string* baseUrl) override {
		Fail(baseUrl ? URLOfRequest(*baseUrl) : "about:blank");
	}
	void GoBack() override {}
	void GoForward() override {}
	void Reload() override {}
	void StopLoading() override {}
	bool CanGoBack() override { return false; }
	bool CanGoForward() override { return false; }
	bool IsLoading() override { return false; }
	bool RunJavaScript(const std::string&, std::string&) override { return false; }

	// KovaHostWebPage: it asks no questions.
	void Decide(Event&, bool) override {}
	void Drop(Event&) const override {}

private:
	std::string mWhy;
	void Fail(const std::string& url);
};

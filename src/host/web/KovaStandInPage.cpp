// KovaStandInPage.cpp: a load's failure where web views are not available.
#include <host/web/KovaStandInPage.h>

const char* const KovaStandInPage::ERROR_DOMAIN = "KovaWebViewsNotAvailable";

KovaHostWebPage::Event KovaStandInPage::Failure(const std::string& url, const std::string& why) {
	Event failed{Event::FAILED, url};
	failed.mError = ErrorJson(ERROR_DOMAIN, 1, ("web views are not available: " + why).c_str(), url);
	failed.mNeverBegan = true;
	return failed;
}

void KovaStandInPage::Fail(const std::string& url) {
	Queue(Failure(url, mWhy));
}

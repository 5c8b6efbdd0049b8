// KovaStandInPage.cpp: a load's failure where web views are not available.
#include <host/web/KovaStandInPage.h>

const char* const KovaStandInPage::ERROR_DOMAIN = "KovaWebViewsNotAvailable";

void KovaStandInPage::Fail(const std::string& url) {
	Event failed{Event::FAILED, url};
	failed.mError = ErrorJson(ERROR_DOMAIN, 1, ("web views are not available: " + mWhy).c_str(), url);
	failed.mNeverBegan = true;
	Queue(std::move(failed));
}

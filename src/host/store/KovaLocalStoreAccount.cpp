// KovaLocalStoreAccount.cpp: events queued and delivered one frame later.
#include <host/store/KovaLocalStoreAccount.h>
#include <host/app/KovaSystemLog.h>

// Queues each account event as a closure, which Update later hands to the delegate in the order of
// queuing.
void KovaLocalStoreAccount::ShowLoginPage() {
	if (mLoginToken.empty()) {
		KovaSystemLog("kova: the store's login page is not available on this desktop (no login token is set)");
		mEvents.push_back([](KovaStoreAccountDelegate& delegate) { delegate.PageClosed(1); });
		return;
	}
	std::string token = mLoginToken;
	mEvents.push_back([token](KovaStoreAccountDelegate& delegate) { delegate.LoginTokenReceived(token); });
}

void KovaLocalStoreAccount::ShowUserCenter() {
	mEvents.push_back([](KovaStoreAccountDelegate& delegate) { delegate.LoggedOff(); });
	// Queued behind LoggedOff, so the delegate hears of the log-off before the new token or the
	// closed page.
	if (mSetup.mLoginAfterLogOff) ShowLoginPage();
}

void KovaLocalStoreAccount::Update() {
	// Events that the delivery causes wait for the next frame.
	std::deque<std::function<void(KovaStoreAccountDelegate&)>> events;
	events.swap(mEvents);
	for (auto& event : events) {
		// Without a delegate the event is dropped, not kept for a later one.
		if (mSetup.mDelegate) event(*mSetup.mDelegate);
	}
}

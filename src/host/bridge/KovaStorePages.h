// KovaStorePages.h: the store account's pages as the bridge's commands open them. The
// store channel's host supplies them; without one the commands open nothing.
#pragma once

class KovaStorePages {
public:
	virtual ~KovaStorePages() = default;
	/// Shows the store account's login page.
	virtual void ShowLoginPage() = 0;
	/// Shows the store account's user centre.
	virtual void ShowUserCenter() = 0;
};

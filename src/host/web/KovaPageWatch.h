// KovaPageWatch.h: keeps pages' web processes within their memory where WebKit's own check
// does not: WebKit ends a page's process past its limit only once the page's script returns,
// so a page that grows within one script that does not return grew on (1.6 GB, past its
// limit for 13 s and more). The watch reads each web process's resident memory four times a
// second and ends one past the limit; WebKit then reports that process ended as a crash, and
// the page takes it as ended for its memory (TakeEnded). Main thread only.
#pragma once

class KovaPageWatch {
public:
	static constexpr double CHECK_INTERVAL = 0.25;

	/// Checks the web processes when CHECK_INTERVAL has passed since the last check (now:
	/// steady clock seconds) against their limit in megabytes.
	void Check(double now, unsigned limitMB);
	/// Whether a process the watch ended is still to be told of; takes it. WebKit reports
	/// each ended process once, to its page, as a crash.
	static bool TakeEnded();

private:
	double mNextCheck = 0.0;
	static int sEnded;  ///< processes ended and not yet told of
};

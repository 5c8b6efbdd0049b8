// KovaPageWatch.cpp: reads the web processes' resident memory from /proc and ends those past
// their limit.
#include <host/web/KovaPageWatch.h>
#include <host/app/KovaSystemLog.h>
#include <host/web/KovaNetworkWatch.h>
#include <signal.h>

namespace {

// The name the system gives a page's process (its program's name).
constexpr const char* kPageProcessName = "WPEWebProcess";

} // namespace

int KovaPageWatch::sEnded = 0;

void KovaPageWatch::Check(double now, unsigned limitMB) {
	if (now < mNextCheck) return;
	mNextCheck = now + CHECK_INTERVAL;
	for (pid_t pid : KovaNetworkWatch::FindChildren(kPageProcessName)) {
		double used = KovaNetworkWatch::ResidentBytes(pid);
		if (used <= (double)limitMB * 1024.0 * 1024.0) continue;
		KovaSystemLog("kova: a page's process used %.0f MB, more than its %u MB: it was ended",
		              used / (1024.0 * 1024.0), limitMB);
		if (kill(pid, SIGKILL) == 0) ++sEnded;
	}
}

bool KovaPageWatch::TakeEnded() {
	if (sEnded == 0) return false;
	--sEnded;
	return true;
}

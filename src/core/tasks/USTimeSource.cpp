// USTimeSource.cpp: the system source (the engine clock, nanosleep) and the installed pointer.
#include <core/tasks/USTimeSource.h>
#include <core/tasks/USClock.h>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace {

class SystemTimeSource : public USTimeSource {
public:
	double GetSeconds() override { return USClock::GetSeconds(); }

	void Sleep(double seconds) override {
		if (!(seconds > 0.0)) return;
		timespec ts;
		ts.tv_sec = (time_t)std::floor(seconds);
		ts.tv_nsec = (long)((seconds - (double)ts.tv_sec) * 1e9);
		if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
		// Resume after a signal until the whole interval has passed.
		while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
	}
};

SystemTimeSource sSystemSource;
USTimeSource* sInstalled = nullptr;

} // namespace

USTimeSource& USTimeSource::Get() {
	return sInstalled ? *sInstalled : sSystemSource;
}

void USTimeSource::Install(USTimeSource* source) {
	sInstalled = source;
}

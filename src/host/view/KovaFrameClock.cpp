// KovaFrameClock.cpp: frame times on a fixed grid, so deterministic runs give the same
// simulation steps every time.
#include <host/view/KovaFrameClock.h>
#include <cmath>

const double KovaFrameClock::PERIOD = std::ceil(4294967296.0 / 60.0) / 4294967296.0;

void KovaFrameClock::Sleep(double seconds) {
	if (seconds > 0.0) mNow += seconds;
}

void KovaFrameClock::NextFrame() {
	double periods = std::ceil((mNow - mFrameStart) / PERIOD);
	mFrameStart += (periods > 1.0 ? periods : 1.0) * PERIOD;
	mNow = mFrameStart;
}

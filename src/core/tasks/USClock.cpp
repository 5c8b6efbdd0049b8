// USClock.cpp: the monotonic clock, counted from a start time taken at program load.
#include <core/tasks/USClock.h>
#include <ctime>

namespace {

double ReadMonotonic() {
	timespec now;
	if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0.0;
	return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// Taken during static initialisation, before main; GetSeconds may also run earlier (from
// another translation unit's initialiser), so it falls back to reading the start itself.
double sStart = ReadMonotonic();

} // namespace

double USClock::GetSeconds() {
	static const double start = sStart != 0.0 ? sStart : ReadMonotonic();
	double elapsed = ReadMonotonic() - start;
	return elapsed > 0.0 ? elapsed : 0.0;
}

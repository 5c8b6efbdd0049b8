// FakeTimeSource.cpp: installs itself for its lifetime; sleeping only moves the clock.
#include <support/FakeTimeSource.h>

FakeTimeSource::FakeTimeSource(double start) : mNow(start) {
	USTimeSource::Install(this);
}

FakeTimeSource::~FakeTimeSource() {
	USTimeSource::Install(nullptr);
}

void FakeTimeSource::Sleep(double seconds) {
	++mSleeps;
	mNow += seconds;
}

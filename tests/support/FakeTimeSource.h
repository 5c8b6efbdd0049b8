// FakeTimeSource.h: a device clock the test moves by hand; sleeping advances it. Installed
// for the lifetime of the object. Main thread only.
#pragma once
#include <core/tasks/USTimeSource.h>
#include <cstdint>

class FakeTimeSource : public USTimeSource {
public:
	double mNow = 0.0;
	uint32_t mSleeps = 0;

	FakeTimeSource() { USTimeSource::Install(this); }
	~FakeTimeSource() override { USTimeSource::Install(nullptr); }

	double GetSeconds() override { return mNow; }
	void Sleep(double seconds) override {
		++mSleeps;
		mNow += seconds;
	}
	void Advance(double seconds) { mNow += seconds; }
};

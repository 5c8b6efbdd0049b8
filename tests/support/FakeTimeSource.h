// FakeTimeSource.h: the one fake device clock of the tests: the test moves it by hand and
// sleeping advances it. Installed as the engine's time source for its lifetime, so create it
// before the context whose simulation and input should read it. Main thread only.
#pragma once
#include <core/tasks/USTimeSource.h>
#include <cstdint>

class FakeTimeSource : public USTimeSource {
public:
	double mNow;           ///< device seconds
	uint32_t mSleeps = 0;  ///< Sleep calls so far

	explicit FakeTimeSource(double start = 0.0);
	~FakeTimeSource() override;

	double GetSeconds() override { return mNow; }
	void Sleep(double seconds) override;
	void Advance(double seconds) { mNow += seconds; }
};

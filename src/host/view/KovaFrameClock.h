// KovaFrameClock.h: the device clock of deterministic runs: each frame starts exactly one
// display period after the one before, whatever the machine's load, and sleeping moves the
// clock on instead of waiting.
#pragma once
#include <core/tasks/USTimeSource.h>

class KovaFrameClock : public USTimeSource {
public:
	/// One display refresh, 1/60 s, rounded up onto a grid of 2^-32 s. Frame times are exact
	/// multiples of it, so every frame interval the loop measures is the same number and
	/// never a rounding error short of a 1/60 s step: one frame runs exactly one step.
	static const double PERIOD;

	double GetSeconds() override { return mNow; }
	/// Nothing waits: the clock moves on by the time asked for.
	void Sleep(double seconds) override;

	/// Moves to the next frame: one period on, or, when the frame slept past its period,
	/// the first period boundary after that (as a display would skip refreshes).
	void NextFrame();

private:
	double mFrameStart = 0.0;
	double mNow = 0.0;
};

// USTimeSource.h: where the frame loop and task delivery read the device time and sleep.
// The system source reads the engine clock (USClock); tests install a fake one to drive the loop.
#pragma once

class USTimeSource {
public:
	virtual ~USTimeSource() = default;
	/// Device time: monotonic seconds.
	virtual double GetSeconds() = 0;
	/// Sleeps the calling thread for about this many seconds.
	virtual void Sleep(double seconds) = 0;

	/// The installed source; the system clock unless another one was installed.
	static USTimeSource& Get();
	/// Installs a source (not owned; it must outlive its installation); null restores the
	/// system clock. Main thread, between frames.
	static void Install(USTimeSource* source);
};

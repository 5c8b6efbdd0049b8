// USClock.h: the engine's only clock: monotonic seconds since the process started.
#pragma once

namespace USClock {

/// Monotonic seconds, measured from process start so that 32-bit float times taken from it
/// stay precise. Never decreases.
double GetSeconds();

} // namespace USClock

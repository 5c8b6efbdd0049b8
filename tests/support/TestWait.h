// TestWait.h: waiting for work on other threads to show, by polling an observable state
// (a counter, a flag, a hook's record) rather than sleeping a fixed time.
#pragma once
#include <functional>

/// How long a test waits for another thread, a process or a decoder before it takes the work
/// for hung: a bound on a hang only (tests/CMakeLists.txt sets it from the test time-out).
constexpr double kTestHangSeconds = KOVA_TEST_HANG_SECONDS;

/// Polls until the predicate holds; false when it did not within the time-out (seconds).
bool WaitUntil(const std::function<bool()>& predicate, double timeout = kTestHangSeconds);

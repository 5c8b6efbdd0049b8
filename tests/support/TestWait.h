// TestWait.h: waiting for work on other threads to show, by polling an observable state
// (a counter, a flag, a hook's record) rather than sleeping a fixed time.
#pragma once
#include <functional>

/// Polls until the predicate holds; false when it did not within the time-out (seconds).
bool WaitUntil(const std::function<bool()>& predicate, double timeout = 10.0);

// TestWait.cpp: polls every millisecond on the real clock.
#include <support/TestWait.h>
#include <chrono>
#include <thread>

bool WaitUntil(const std::function<bool()>& predicate, double timeout) {
	auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
	while (!predicate()) {
		if (std::chrono::steady_clock::now() > end) return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

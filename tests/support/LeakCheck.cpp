// LeakCheck.cpp: GCC and Clang say they build with AddressSanitizer in different ways.
#include <support/LeakCheck.h>

#if defined(__SANITIZE_ADDRESS__)
#define KOVA_HAS_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVA_HAS_LSAN 1
#endif
#endif

#ifdef KOVA_HAS_LSAN
#include <sanitizer/lsan_interface.h>
#endif

bool LeakCheckAvailable() {
#ifdef KOVA_HAS_LSAN
	return true;
#else
	return false;
#endif
}

bool NoLeaksSoFar() {
#ifdef KOVA_HAS_LSAN
	return __lsan_do_recoverable_leak_check() == 0;
#else
	return true;
#endif
}

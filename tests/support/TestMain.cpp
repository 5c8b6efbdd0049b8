// TestMain.cpp: the main of every GoogleTest program: SDL's headless drivers unless the
// caller chose others (tests never reach for a display or a sound card), then the tests.
#include <gtest/gtest.h>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer cannot see the software GL driver's own synchronisation (the driver is not
// instrumented), so it reports the driver's worker threads racing with its own mutexes.
extern "C" const char* __tsan_default_suppressions() {
	return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n";
}
#endif

int main(int argc, char** argv) {
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}

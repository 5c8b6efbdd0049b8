// TestMain.cpp: the main of every GoogleTest program: SDL's headless drivers unless the
// caller chose others (tests never reach for a display or a sound card), then the tests.
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
#if defined(__SANITIZE_ADDRESS__)
	// The GL driver writes its shader cache from a thread of its own that may still run when
	// the process exits; LeakSanitizer's exit check, stopping every thread, then crashes in its
	// own tracer (the test passed, the program fails). Without the disk cache there is no such
	// thread; the driver compiles each shader anew instead.
	setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
#endif
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}

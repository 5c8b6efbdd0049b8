// TestMain.cpp: the main of every GoogleTest program: SDL's headless drivers unless the
// caller chose others (tests never reach for a display or a sound card), then the tests.
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}

// DummyAudioDriver.cpp: the audio test programs use SDL's dummy audio driver whatever the
// shell says (the test registration passes only the first of its environment settings on).
// A test that wants another driver sets its own before SDL starts.
#include <cstdlib>

namespace {

struct DummyAudioDriver {
	DummyAudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
} sDummyAudioDriver;

} // namespace

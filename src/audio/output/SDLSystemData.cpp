// SDLSystemData.cpp: opening the SDL device. The engine asks for exactly S16 stereo at its
// rate; SDL converts to whatever the hardware takes. SDL has no audio session to configure, so
// the options (a recordable session) need nothing here: capture opens its own device.
#include <audio/output/SDLSystemData.h>
#include <cstdio>

namespace ORVO {

namespace {

uint32_t PowerOfTwoAtLeast(uint32_t n) {
	uint32_t p = 1;
	while (p < n && p < 0x8000) p <<= 1;
	return p;
}

} // namespace

SDLSystemData::SDLSystemData(uint32_t sampleRate, uint32_t framesPerBuffer, uint32_t options)
	: SystemData(sampleRate, options), mFramesPerBuffer(framesPerBuffer) {
	// The engine's process keeps its own signal handling (SDL would swallow SIGINT and SIGTERM).
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		fprintf(stderr, "Audio output unavailable: %s\n", SDL_GetError());
		return;
	}
	SDL_AudioSpec want = {};
	want.freq = (int)sampleRate;
	want.format = AUDIO_S16SYS;
	want.channels = 2;
	want.samples = (Uint16)PowerOfTwoAtLeast(framesPerBuffer ? framesPerBuffer : 1);
	want.callback = RenderCallback;
	want.userdata = this;
	SDL_AudioSpec have = {};
	mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
	if (mDevice == 0) {
		fprintf(stderr, "Audio output unavailable: %s\n", SDL_GetError());
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		return;
	}
	mFramesPerBuffer = have.samples;
}

void SDLSystemData::start() {
	if (mDevice) SDL_PauseAudioDevice(mDevice, 0);
}

void SDLSystemData::RenderCallback(void* self, Uint8* stream, int len) {
	SDLSystemData* system = (SDLSystemData*)self;
	uint32_t frames = (uint32_t)len / (2 * sizeof(int16_t));
	system->renderOutput((int16_t*)stream, frames, 2);
}

} // namespace ORVO

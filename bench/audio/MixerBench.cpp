// MixerBench.cpp: one render of 8192 frames with 1 to 256 playing voices (stereo, in memory,
// looping), against the real time the buffer lasts at 44.1 kHz. "realtime_fraction" is the fraction of
// that time the render took; the target for 256 voices is at most 0.05.
#include <audio/engine/AudioEngine.h>
#include <audio/sounds/Sound.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t RATE = 44100;
constexpr uint32_t FRAMES = 8192;

} // namespace

static void BM_MixVoices(benchmark::State& state) {
	ORVO::AudioEngine* engine = ORVO::AudioEngine::createOffline(RATE, FRAMES);
	// One second of a different tone per voice.
	std::vector<ORVO::Sound*> voices;
	for (int64_t v = 0; v < state.range(0); ++v) {
		std::vector<float> samples(2 * RATE);
		for (uint32_t f = 0; f < RATE; ++f) {
			float s = 0.01f * std::sin(0.01f * (float)((v + 1) * f));
			samples[2 * f] = s;
			samples[2 * f + 1] = -s;
		}
		ORVO::SoundInfo info;
		info.mBitsPerSample = 32;
		info.mChannels = 2;
		info.mFrames = RATE;
		info.mSampleRate = RATE;
		info.mLength = 1.0;
		ORVO::Sound* sound = ORVO::Sound::createFromSamples(info, samples.data(), true);
		sound->setLooping(true);
		sound->setVolume(0.5f);
		sound->play();
		voices.push_back(sound);
	}
	std::vector<int16_t> out(FRAMES * 2);
	engine->system().renderOutput(out.data(), FRAMES, 2);  // first render sizes its buffers

	for (auto _ : state) {
		engine->system().renderOutput(out.data(), FRAMES, 2);
		benchmark::DoNotOptimize(out.data());
	}
	const double bufferSeconds = (double)FRAMES / RATE;
	state.counters["realtime_fraction"] = benchmark::Counter((double)state.iterations() * bufferSeconds,
	                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	for (ORVO::Sound* sound : voices) ORVO::Sound::destroy(sound);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

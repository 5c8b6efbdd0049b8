// DiskOutputTest.cpp: the engine on a real SDL device end to end: SDL's disk driver writes
// what the engine renders to a file, which must hold the soft-clipped sound.
#include <audio/engine/AudioEngine.h>
#include <audio/output/SDLSystemData.h>
#include <audio/sounds/Sound.h>
#include <gtest/gtest.h>
#include <support/TestWait.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

long FileSize(const char* path) {
	struct stat info;
	return stat(path, &info) == 0 ? (long)info.st_size : 0;
}

// The file the disk driver writes. The engine is the process's and never goes, and its device
// writes to the file it opened first as long as the process lasts: a repeated run reads on in
// the same file, which goes at exit.
const char* DiskFile() {
	static char path[] = "/tmp/kova-audio-disk-XXXXXX";
	static const bool made = [] {
		int fd = mkstemp(path);
		if (fd < 0) return false;
		close(fd);
		atexit([] { remove(path); });
		return true;
	}();
	return made ? path : nullptr;
}

} // namespace

TEST(DiskOutputTest, DeviceWritesTheMixedSound) {
	const char* path = DiskFile();
	ASSERT_NE(path, nullptr);
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", path, 1);

	ORVO::AudioEngine* engine = ORVO::AudioEngine::create(44100, 512, 0);
	ASSERT_NE(engine, nullptr);
	auto* system = static_cast<ORVO::SDLSystemData*>(&engine->system());
	ASSERT_TRUE(system->hasDevice());
	EXPECT_EQ(engine->system().framesPerBuffer(), 512u);

	// A constant 1.0 on both channels, looping: 23106 on every sample once it plays.
	std::vector<float> ones(2 * 4410, 1.0f);
	ORVO::SoundInfo info;
	info.mBitsPerSample = 32;
	info.mChannels = 2;
	info.mFrames = 4410;
	info.mSampleRate = 44100;
	info.mLength = 0.1;
	ORVO::Sound* sound = ORVO::Sound::createFromSamples(info, ones.data(), true);
	sound->setLooping(true);
	sound->play();
	long start = FileSize(path);
	EXPECT_TRUE(WaitUntil([&] { return FileSize(path) >= start + 8 * 512 * 4; })) << "the device thread writes on";
	ORVO::Sound::destroy(sound);

	std::vector<int16_t> samples((FileSize(path) - start) / 2);
	FILE* in = fopen(path, "rb");
	ASSERT_NE(in, nullptr);
	fseek(in, start, SEEK_SET);
	samples.resize(fread(samples.data(), 2, samples.size(), in));
	fclose(in);

	// Silence until the sound started, then whole buffers of it (and silence after it went).
	size_t played = 0;
	for (int16_t sample : samples) {
		ASSERT_TRUE(sample == 0 || sample == 23106) << sample;
		if (sample == 23106) ++played;
	}
	EXPECT_GE(played, 6u * 512 * 2);
}

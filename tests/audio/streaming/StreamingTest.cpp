// StreamingTest.cpp: streamed sounds refilled by the streaming thread: playing from the
// stream, seeking, looping and finishing, controls racing the render thread, and the wake event.
#include <support/AudioFixtures.h>
#include <audio/engine/SystemData.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>
#include <audio/streaming/RefillThread.h>
#include <audio/threads/RSyncEvent.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace audiotest;
using ORVO::Sound;
using ORVO::SystemData;

namespace {

/// The soft-clipped samples of a whole-file decode from frame on, as the mixer would output them.
std::vector<int16_t> Expected(const std::vector<float>& decoded, size_t frame, size_t frames) {
	std::vector<int16_t> out;
	for (size_t i = frame * 2; i < (frame + frames) * 2; ++i) out.push_back(SystemData::SoftClip(decoded[i]));
	return out;
}

/// Largest difference between two renders of the same length.
int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
	int worst = a.size() == b.size() ? 0 : 65536;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
	return worst;
}

class StreamingTest : public ::testing::Test {
protected:
	TempFolder mFolder;
	std::string mPath;
	std::vector<float> mDecoded;  ///< the whole file, decoded in memory

	void SetUp() override {
		Engine().setVolume(1.0f);
		mPath = mFolder.File("tones.ogg");
		WriteOgg(mPath, RATE, 2, StereoTones(RATE, 5.0));
		ORVO::SoundInfo info;
		float* samples = nullptr;
		ASSERT_TRUE(Sound::decode(mPath.c_str(), info, &samples));
		mDecoded.assign(samples, samples + (size_t)info.mFrames * 2);
		delete[] samples;
	}
	void TearDown() override { EXPECT_EQ(Engine().system().mixer().soundCount(), 0u); }
};

} // namespace

TEST(SyncEventTest, SignalGivenBeforeTheWaitIsNotLost) {
	ORVO::RSyncEvent event;
	event.signal();
	event.signal();  // signals do not count up: one wait consumes them
	event.wait();    // returns at once
	std::atomic<bool> woke{false};
	std::thread waiter([&] {
		event.wait();
		woke = true;
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(woke);
	event.signal();
	waiter.join();
	EXPECT_TRUE(woke);
}

TEST_F(StreamingTest, StreamPlaysTheFileAndKeepsOneToTwoSecondsDecoded) {
	Sound* sound = Sound::create(mPath.c_str(), false);
	ASSERT_NE(sound, nullptr);
	EXPECT_EQ(ORVO::RefillThread::instance().isRunning(), true);
	ASSERT_TRUE(WaitForFrames(sound, 2 * RATE));
	EXPECT_EQ(sound->source()->storedFrames(), 2u * RATE);

	sound->play();
	EXPECT_LE(MaxDifference(Render(4096), Expected(mDecoded, 0, 4096)), 2);
	// Playing on takes the stream below a second; the pull that does so wakes the refill.
	for (int i = 0; i < 12; ++i) Render(BUFFER_FRAMES * 4);
	uint64_t played = 4096 + 12 * BUFFER_FRAMES * 4;
	ASSERT_TRUE(WaitForFrames(sound, RATE + RATE / 2));
	EXPECT_LE(MaxDifference(Render(2048), Expected(mDecoded, played, 2048)), 2);
	Sound::destroy(sound);
}

TEST_F(StreamingTest, SeekResumesThatFarIntoTheStream) {
	Sound* sound = Sound::create(mPath.c_str(), false);
	ASSERT_TRUE(WaitForFrames(sound, RATE));
	sound->play();
	Render(2048);
	sound->setPosition(3.0);
	EXPECT_DOUBLE_EQ(sound->getPosition(), 3.0);
	ASSERT_TRUE(WaitForFrames(sound, RATE));
	EXPECT_LE(MaxDifference(Render(4096), Expected(mDecoded, 3 * RATE, 4096)), 2);
	Sound::destroy(sound);
}

TEST_F(StreamingTest, StreamEndsStoppedAndLoopsBackToItsLoopStart) {
	Sound* sound = Sound::create(mPath.c_str(), false);
	sound->setPosition(4.9);
	ASSERT_TRUE(WaitForFrames(sound, RATE / 20));
	sound->play();
	// What is left of the file, then nothing more: the sound stops and rewinds (once the
	// refill thread has read to the end, however long a loaded machine keeps it waiting).
	EXPECT_TRUE(WaitUntil([&] {
		Render(BUFFER_FRAMES);
		return !sound->isPlaying();
	}));
	EXPECT_EQ(sound->getPosition(), 0.0);

	Sound::destroy(sound);
}

// A streamed loop once went silent at each wrap (the refill sought only after the buffer ran
// dry, ~115 ms with 8,192-frame buffers). The refill now wraps inside its pass: the frame
// after the loop end is the loop start's, sample-exact, for loop points and for the whole file.
TEST_F(StreamingTest, StreamedLoopsWrapWithoutAGap) {
	// Loop points that a float holds exactly, so the frames are plain to write down.
	const uint64_t start = RATE, end = RATE + RATE / 8, from = RATE + RATE / 16;
	Sound* sound = Sound::create(mPath.c_str(), false);
	sound->setLooping(true);
	sound->setLoopPoints(1.0, 1.125);
	sound->setPosition(1.0625);
	ASSERT_TRUE(WaitForFrames(sound, RATE));
	sound->play();
	std::vector<int16_t> expected = Expected(mDecoded, from, end - from);
	for (int lap = 0; lap < 3; ++lap) {
		std::vector<int16_t> more = Expected(mDecoded, start, end - start);
		expected.insert(expected.end(), more.begin(), more.end());
	}
	EXPECT_LE(MaxDifference(Render((uint32_t)expected.size() / 2), expected), 2);
	EXPECT_NEAR(sound->getPosition(), 1.125, 1.0 / RATE);
	Sound::destroy(sound);

	// The whole of a short file, several laps in one refill.
	std::string shortPath = mFolder.File("short.ogg");
	std::vector<float> tones = StereoTones(RATE, 0.3);
	WriteOgg(shortPath, RATE, 2, tones);
	ORVO::SoundInfo info;
	float* samples = nullptr;
	ASSERT_TRUE(Sound::decode(shortPath.c_str(), info, &samples));
	std::vector<float> decoded(samples, samples + (size_t)info.mFrames * 2);
	delete[] samples;
	Sound* loop = Sound::create(shortPath.c_str(), false);
	loop->setLooping(true);
	ASSERT_TRUE(WaitForFrames(loop, RATE));
	loop->play();
	expected.clear();
	for (int lap = 0; lap < 3; ++lap) {
		std::vector<int16_t> more = Expected(decoded, 0, info.mFrames);
		expected.insert(expected.end(), more.begin(), more.end());
	}
	EXPECT_LE(MaxDifference(Render((uint32_t)expected.size() / 2), expected), 2);
	// Looping turned off: the stream plays to its end and stops.
	loop->setLooping(false);
	EXPECT_TRUE(WaitUntil([&] {
		Render(BUFFER_FRAMES);
		return !loop->isPlaying();
	}));
	Sound::destroy(loop);
}

TEST_F(StreamingTest, ControlsRaceTheRenderThreadSafely) {
	// One render thread as a device would run it, against the main thread's controls, seeks,
	// new streams and destruction; then a final seek lands exactly.
	std::atomic<bool> running{true};
	std::thread device([&] {
		std::vector<int16_t> out(BUFFER_FRAMES * 2);
		while (running) Engine().system().renderOutput(out.data(), BUFFER_FRAMES, 2);
	});
	Sound* sound = Sound::create(mPath.c_str(), false);
	sound->setLooping(true);
	sound->play();
	for (int i = 0; i < 300; ++i) {
		sound->setPosition((i % 17) * 0.25);
		sound->setVolume((i % 5) * 0.25f);
		if (i % 7 == 0) sound->setLoopPoints(0.5, 2.5 + (i % 3));
		if (i % 11 == 0) sound->pause();
		if (i % 13 == 0) sound->play();
		if (i % 50 == 0) {
			Sound* extra = Sound::create(mPath.c_str(), i % 100 == 0);
			extra->play();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
			Sound::destroy(extra);
		}
		(void)sound->getPosition();
		(void)sound->isPlaying();
	}
	running = false;
	device.join();

	sound->stop();
	sound->setVolume(1.0f);
	sound->setLoopPoints(0.0, 0.0);
	sound->setPosition(2.0);
	sound->play();
	ASSERT_TRUE(WaitForFrames(sound, RATE));
	// No frame decoded before the last seek may reach the buffer.
	EXPECT_LE(MaxDifference(Render(2048), Expected(mDecoded, 2 * RATE, 2048)), 2);
	Sound::destroy(sound);
}

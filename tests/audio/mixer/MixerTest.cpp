// MixerTest.cpp: offline renders with exact expected samples: the soft clip, voices summing,
// master and sound volumes, mono sources, sounds that finish, loops and the sound controls.
#include <support/AudioFixtures.h>
#include <audio/engine/SystemData.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>

#include <cmath>
#include <limits>

using namespace audiotest;
using ORVO::Sound;
using ORVO::SoundInfo;
using ORVO::SystemData;

namespace {

/// Each test leaves the shared mixer as it found it: empty, master volume 1.
class MixerTest : public ::testing::Test {
protected:
	std::vector<Sound*> mSounds;

	void SetUp() override { Engine().setVolume(1.0f); }
	void TearDown() override {
		for (Sound* sound : mSounds) Sound::destroy(sound);
		EXPECT_EQ(Engine().system().mixer().soundCount(), 0u);
		Engine().setVolume(1.0f);
	}
	/// A sound over a copy of interleaved samples.
	Sound* FromSamples(const std::vector<float>& samples, uint32_t channels, double rate = RATE) {
		SoundInfo info;
		info.mBitsPerSample = 32;
		info.mChannels = channels;
		info.mFrames = (uint32_t)(samples.size() / channels);
		info.mSampleRate = rate;
		info.mLength = info.mFrames / rate;
		Sound* sound = Sound::createFromSamples(info, const_cast<float*>(samples.data()), true);
		mSounds.push_back(sound);
		return sound;
	}
	Sound* Constant(float value, uint32_t frames) { return FromSamples(std::vector<float>(frames * 2, value), 2); }
};

/// value / 1000 for each value: small numbers that the soft clip keeps distinct.
std::vector<float> Ramp(uint32_t count) {
	std::vector<float> samples(count);
	for (uint32_t i = 0; i < count; ++i) samples[i] = (float)i / 1000.0f;
	return samples;
}

/// The left channel of a render, as the ramp indices it played (-1 for anything else).
std::vector<int> RampIndices(const std::vector<int16_t>& out) {
	std::vector<int> indices;
	for (size_t i = 0; i < out.size(); i += 2) {
		int found = -1;
		for (int k = 0; k < 1000 && found < 0; ++k) {
			if (SystemData::SoftClip((float)k / 1000.0f) == out[i]) found = k;
		}
		indices.push_back(found);
	}
	return indices;
}

} // namespace

TEST(SoftClipTest, FollowsTheArctangentCurveTowardZero) {
	const float inf = std::numeric_limits<float>::infinity();
	struct Case {
		float mIn;
		int16_t mOut;
	} cases[] = {
		{0.0f, 0}, {-0.0f, 0}, {1.0f, 23106}, {-1.0f, -23106}, {2.0f, 27670}, {-2.0f, -27670},
		{0.5f, 16391},  // atan(1) × 20870.7
		{700.0f, 32767}, {-700.0f, -32767}, {inf, 32767}, {-inf, -32767},
		{std::numeric_limits<float>::quiet_NaN(), 0},
	};
	for (const Case& c : cases) EXPECT_EQ(SystemData::SoftClip(c.mIn), c.mOut) << c.mIn;
}

TEST_F(MixerTest, EngineKeepsItsFirstSettingsAndClampsTheMasterVolume) {
	ORVO::AudioEngine* again = ORVO::AudioEngine::create(22050, 512, ORVO::AudioEngine::RECORDABLE);
	EXPECT_EQ(again, &Engine());
	EXPECT_EQ(again->sampleRate(), RATE);
	EXPECT_EQ(again->system().framesPerBuffer(), BUFFER_FRAMES);
	again->setSampleRate(8000);
	EXPECT_EQ(again->sampleRate(), RATE);

	const float nan = std::numeric_limits<float>::quiet_NaN();
	for (auto [in, out] : {std::pair<float, float>{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {nan, 0.0f}}) {
		Engine().setVolume(in);
		EXPECT_EQ(Engine().volume(), out) << in;
	}
}

TEST_F(MixerTest, RendersSilenceWithoutPlayingSounds) {
	Constant(1.0f, 64);  // loaded but never played
	for (int16_t sample : Render(300)) ASSERT_EQ(sample, 0);
}

TEST_F(MixerTest, VoicesSumBeforeTheSoftClipAndVolumesScale) {
	Sound* a = Constant(1.0f, 4096);
	a->play();
	for (int16_t sample : Render(256)) ASSERT_EQ(sample, 23106);

	Sound* b = Constant(1.0f, 4096);
	b->play();
	for (int16_t sample : Render(256)) ASSERT_EQ(sample, 27670);  // not a hard 32767

	b->setVolume(0.0f);
	Engine().setVolume(0.5f);
	for (int16_t sample : Render(256)) ASSERT_EQ(sample, 16391);

	// Sound volumes are clamped like the master volume.
	a->setVolume(1.5f);
	EXPECT_EQ(a->getVolume(), 1.0f);
	a->setVolume(-1.0f);
	EXPECT_EQ(a->getVolume(), 0.0f);
	a->setVolume(std::numeric_limits<float>::quiet_NaN());
	EXPECT_EQ(a->getVolume(), 0.0f);
}

TEST_F(MixerTest, MonoSourceFeedsBothChannels) {
	std::vector<float> ramp = Ramp(200);
	FromSamples(ramp, 1)->play();
	std::vector<int16_t> out = Render(200);
	for (uint32_t i = 0; i < 200; ++i) {
		ASSERT_EQ(out[2 * i], SystemData::SoftClip(ramp[i])) << i;
		ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
	}
}

TEST_F(MixerTest, StereoSourceKeepsItsChannelsApart) {
	FromSamples({0.1f, -0.2f, 0.3f, -0.4f}, 2)->play();
	std::vector<int16_t> out = Render(2);
	EXPECT_EQ(out, (std::vector<int16_t>{SystemData::SoftClip(0.1f), SystemData::SoftClip(-0.2f),
	                                     SystemData::SoftClip(0.3f), SystemData::SoftClip(-0.4f)}));
}

TEST_F(MixerTest, FinishedSoundIsStoppedAndRewoundInTheSameRender) {
	Sound* sound = Constant(1.0f, 100);
	sound->play();
	std::vector<int16_t> out = Render(256);
	for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < 200 ? 23106 : 0) << i;
	EXPECT_FALSE(sound->isPlaying());
	EXPECT_EQ(sound->getPosition(), 0.0);
}

TEST_F(MixerTest, LoopPointsLoopExactlyAndWithoutAGap) {
	// 100 frames at 100 Hz: frame k plays ramp value k.
	Sound* sound = FromSamples(Ramp(100), 1, 100.0);
	sound->setLooping(true);
	sound->setLoopPoints(0.2, 0.5);
	sound->play();
	std::vector<int> expected;
	for (int k = 0; k < 50; ++k) expected.push_back(k);
	while (expected.size() < 130) {
		for (int k = 20; k < 50 && expected.size() < 130; ++k) expected.push_back(k);
	}
	EXPECT_EQ(RampIndices(Render(130)), expected);

	// Without a loop end the whole sound loops back to the loop start.
	Sound* whole = FromSamples(Ramp(10), 1, 100.0);
	whole->setLooping(true);
	whole->setLoopPoints(0.0, 0.0);
	sound->stop();
	whole->play();
	std::vector<int> wrapped;
	for (int i = 0; i < 25; ++i) wrapped.push_back(i % 10);
	EXPECT_EQ(RampIndices(Render(25)), wrapped);
	EXPECT_TRUE(whole->isPlaying());
}

TEST_F(MixerTest, LoopPointsAreClampedAndOnlyStoredInOrder) {
	Sound* sound = FromSamples(Ramp(100), 1, 100.0);  // 1 second long
	struct Case {
		double mStart, mEnd, mWantStart, mWantEnd;
	} cases[] = {
		{0.2, 0.5, 0.2, 0.5},
		{0.8, 0.6, 0.2, 0.5},  // start after end: unchanged
		{0.3, 0.3, 0.0, 0.0},  // equal: cleared
		{0.5, 99.0, 0.5, 1.0}, // clamped to the length
		{-4.0, 0.25, 0.0, 0.25},
	};
	for (const Case& c : cases) {
		sound->setLoopPoints(c.mStart, c.mEnd);
		double start, end;
		sound->getLoopPoints(start, end);
		EXPECT_EQ(start, c.mWantStart) << c.mStart << ", " << c.mEnd;
		EXPECT_EQ(end, c.mWantEnd) << c.mStart << ", " << c.mEnd;
	}
}

TEST_F(MixerTest, ControlsMovePositionAndState) {
	Sound* sound = FromSamples(Ramp(100), 1, 100.0);
	sound->play();
	Render(30);
	EXPECT_DOUBLE_EQ(sound->getPosition(), 0.3);

	sound->pause();
	EXPECT_TRUE(sound->isPaused());
	for (int16_t sample : Render(10)) ASSERT_EQ(sample, 0);
	EXPECT_DOUBLE_EQ(sound->getPosition(), 0.3);

	sound->play();  // paused: goes on
	EXPECT_EQ(RampIndices(Render(2)), (std::vector<int>{30, 31}));
	sound->play();  // playing: starts over
	EXPECT_EQ(RampIndices(Render(2)), (std::vector<int>{0, 1}));

	sound->setPosition(0.5);
	EXPECT_EQ(RampIndices(Render(1)), (std::vector<int>{50}));
	sound->setPosition(-3.0);
	EXPECT_EQ(sound->getPosition(), 0.0);

	// Beyond the end: clamped to the length; the next render finds nothing and stops it.
	sound->setPosition(7.0);
	EXPECT_DOUBLE_EQ(sound->getPosition(), 1.0);
	EXPECT_TRUE(sound->isPlaying());
	for (int16_t sample : Render(10)) ASSERT_EQ(sample, 0);
	EXPECT_FALSE(sound->isPlaying());
	EXPECT_EQ(sound->getPosition(), 0.0);

	sound->play();
	sound->stop();
	EXPECT_FALSE(sound->isPlaying());
	EXPECT_FALSE(sound->isPaused());
}

TEST_F(MixerTest, SamplesPlayedInPlaceStayAliveWithTheSound) {
	// The keep-alive holder is what a sample buffer hands over: the sound reads the block
	// in place and keeps it after the holder's owner lets go.
	auto block = std::make_shared<std::vector<float>>(64 * 2, 1.0f);
	SoundInfo info;
	info.mBitsPerSample = 32;
	info.mChannels = 2;
	info.mFrames = 64;
	info.mSampleRate = RATE;
	info.mLength = 64.0 / RATE;
	Sound* sound = Sound::createFromSamples(info, block->data(), false, block);
	mSounds.push_back(sound);
	(*block)[0] = 2.0f;  // read in place: the change is heard
	std::weak_ptr<std::vector<float>> watch = block;
	block.reset();
	EXPECT_FALSE(watch.expired());
	sound->play();
	std::vector<int16_t> out = Render(2);
	EXPECT_EQ(out, (std::vector<int16_t>{27670, 23106, 23106, 23106}));
	Sound::destroy(sound);
	mSounds.clear();
	EXPECT_TRUE(watch.expired());
}

// SourcesTest.cpp: decoding files made by the tests: which decoder a path picks, conversion to
// the engine's rate, sharing of files held in memory, and the messages of files that fail.
#include <support/AudioFixtures.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>
#include <audio/sources/SystemDecoderSource.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace audiotest;
using ORVO::Sound;
using ORVO::SoundInfo;

namespace {

struct Decoded {
	bool mOk = false;
	SoundInfo mInfo;
	std::vector<float> mSamples;
};

Decoded Decode(const std::string& path) {
	Decoded result;
	float* samples = nullptr;
	result.mOk = Sound::decode(path.c_str(), result.mInfo, &samples);
	if (result.mOk) {
		result.mSamples.assign(samples, samples + (size_t)result.mInfo.mChannels * result.mInfo.mFrames);
		delete[] samples;
	}
	return result;
}

class SourcesTest : public ::testing::Test {
protected:
	TempFolder mFolder;
	void SetUp() override { Engine(); }
	void TearDown() override { EXPECT_EQ(Engine().system().mixer().soundCount(), 0u); }
};

} // namespace

TEST_F(SourcesTest, WavAtTheEngineRateDecodesSampleForSample) {
	std::vector<float> samples = StereoTones(RATE, 0.25);
	std::string path = mFolder.File("tones.wav");
	WriteWav(path, RATE, 2, samples);
	Decoded decoded = Decode(path);
	ASSERT_TRUE(decoded.mOk);
	EXPECT_EQ(decoded.mInfo.mBitsPerSample, 32u);
	EXPECT_EQ(decoded.mInfo.mChannels, 2u);
	EXPECT_EQ(decoded.mInfo.mSampleRate, RATE);
	EXPECT_EQ(decoded.mInfo.mFrames, samples.size() / 2);
	EXPECT_DOUBLE_EQ(decoded.mInfo.mLength, 0.25);
	EXPECT_EQ(decoded.mSamples, samples);
}

TEST_F(SourcesTest, FileAtHalfTheRateIsConvertedToTwiceTheFrames) {
	std::string path = mFolder.File("half.wav");
	WriteWav(path, 22050, 1, std::vector<float>(11025, 0.5f));  // half a second
	Decoded decoded = Decode(path);
	ASSERT_TRUE(decoded.mOk);
	EXPECT_EQ(decoded.mInfo.mFrames, 22050u);
	EXPECT_EQ(decoded.mInfo.mSampleRate, RATE);
	EXPECT_DOUBLE_EQ(decoded.mInfo.mLength, 0.5);
	// Away from the edges the converted signal keeps its level.
	for (size_t i = 1000; i < 21000; i += 997) EXPECT_NEAR(decoded.mSamples[i], 0.5f, 0.01f) << i;
}

TEST_F(SourcesTest, OnlyLowerCaseOggInThePathPicksTheVorbisDecoder) {
	std::vector<float> samples(RATE / 4, 0.25f);
	const std::pair<const char*, bool> cases[] = {
		{"low.ogg", true},
		{"low.ogg.bak", true},  // ".ogg" anywhere in the path
		{"low.OGG", false},     // case matters: the general decoder
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.first);
		std::string path = mFolder.File(c.first);
		WriteOgg(path, RATE, 1, samples);
		Sound* sound = Sound::create(path.c_str(), true);
		ASSERT_NE(sound, nullptr);
		SoundInfo info;
		sound->getInfo(info);
		EXPECT_EQ(info.mBitsPerSample, c.second ? 16u : 0u) << "Vorbis reports 16 bits, the general decoder 0";
		Sound::destroy(sound);
	}
}

// Ogg files at 22,050 Hz once streamed twice as fast (11,025 Hz: four times): vorbisfile
// handed out frames at the file's rate. Both decoders, streamed and in memory, convert to the
// engine's rate; lengths and positions stay in the file's seconds.
TEST_F(SourcesTest, SoundsAtAnyRatePlayAtTheirTrueSpeed) {
	Engine().setVolume(1.0f);
	const double tone = 441.0;
	const uint32_t frames = RATE / 4;
	for (int rate : {22050, 11025, 48000}) {
		std::vector<float> samples((size_t)rate / 2);  // half a second
		for (size_t f = 0; f < samples.size(); ++f) samples[f] = (float)(0.5 * std::sin(2.0 * M_PI * tone * f / rate));
		for (const char* name : {"tone.ogg", "tone.OGG", "tone.wav"}) {
			std::string path = mFolder.File(std::to_string(rate) + name);
			if (strstr(name, ".wav")) WriteWav(path, rate, 1, samples);
			else WriteOgg(path, rate, 1, samples);
			for (bool inMemory : {true, false}) {
				SCOPED_TRACE(path + (inMemory ? " in memory" : " streamed"));
				Sound* sound = Sound::create(path.c_str(), inMemory);
				ASSERT_NE(sound, nullptr);
				SoundInfo info;
				sound->getInfo(info);
				EXPECT_EQ(info.mSampleRate, RATE);
				EXPECT_NEAR(info.mLength, 0.5, 1e-3);
				if (!inMemory) {
					ASSERT_TRUE(WaitForFrames(sound, frames + RATE / 20));
				}
				sound->play();
				std::vector<int16_t> out = Render(frames);
				// Half cycles of the left channel, counted with some hysteresis.
				int halfCycles = 0, sign = 0;
				for (uint32_t f = 0; f < frames; ++f) {
					int now = out[2 * f] > 2000 ? 1 : (out[2 * f] < -2000 ? -1 : sign);
					if (sign != 0 && now != sign) ++halfCycles;
					sign = now;
				}
				EXPECT_NEAR(halfCycles / 2.0 / 0.25, tone, 8.0);
				EXPECT_NEAR(sound->getPosition(), 0.25, 1e-6);
				Sound::destroy(sound);
			}
		}
	}
}

TEST_F(SourcesTest, OggDecodesCloseToWhatWasEncoded) {
	std::vector<float> samples = StereoTones(RATE, 0.5);
	std::string path = mFolder.File("tones.ogg");
	WriteOgg(path, RATE, 2, samples);
	Decoded decoded = Decode(path);
	ASSERT_TRUE(decoded.mOk);
	EXPECT_EQ(decoded.mInfo.mChannels, 2u);
	ASSERT_EQ(decoded.mSamples.size(), samples.size());
	double error = 0.0;
	for (size_t i = 0; i < samples.size(); ++i) error += std::fabs(decoded.mSamples[i] - samples[i]);
	EXPECT_LT(error / samples.size(), 0.01);
}

TEST_F(SourcesTest, FilesHeldInMemoryAreSharedByPath) {
	std::string path = mFolder.File("shared.wav");
	WriteWav(path, RATE, 2, StereoTones(RATE, 0.1));
	Sound* a = Sound::create(path.c_str(), true);
	Sound* b = Sound::create(path.c_str(), true);
	Sound* streamed = Sound::create(path.c_str(), false);
	ASSERT_TRUE(a && b && streamed);
	EXPECT_EQ(a->source(), b->source());          // decoded once
	EXPECT_NE(streamed->source(), a->source());   // a stream is never shared
	EXPECT_TRUE(a->source()->isInMemory());
	EXPECT_FALSE(streamed->source()->isInMemory());

	// Shared, yet each plays from its own position.
	a->setPosition(0.05);
	EXPECT_DOUBLE_EQ(a->getPosition(), 0.05);
	EXPECT_EQ(b->getPosition(), 0.0);

	Sound::destroy(a);
	Sound* c = Sound::create(path.c_str(), true);  // b still holds the decoded file
	EXPECT_EQ(c->source(), b->source());
	Sound::destroy(b);
	Sound::destroy(c);
	Sound::destroy(streamed);
}

TEST_F(SourcesTest, FilesThatFailWriteTheirMessage) {
	std::string garbageOgg = mFolder.File("garbage.ogg");
	std::string garbageWav = mFolder.File("garbage.wav");
	WriteText(garbageOgg, "not a sound");
	WriteText(garbageWav, "not a sound either");
	struct Case {
		std::string mPath;
		std::string mMessage;
	} cases[] = {
		{mFolder.File("missing.ogg"), "Cannot open " + mFolder.File("missing.ogg") + " for reading...\n"},
		{garbageOgg, "Error opening " + garbageOgg + " for decoding...\n"},
		{mFolder.File("missing.wav"), "ExtAudioFileOpenURL: 2\n"},  // libsndfile: system error
		{garbageWav, "ExtAudioFileOpenURL: 1\n"},                  // libsndfile: unrecognised format
	};
	for (const Case& c : cases) {
		for (bool inMemory : {true, false}) {
			SCOPED_TRACE(c.mPath + (inMemory ? " in memory" : " streamed"));
			testing::internal::CaptureStderr();
			Sound* sound = Sound::create(c.mPath.c_str(), inMemory);
			EXPECT_EQ(testing::internal::GetCapturedStderr(), c.mMessage);
			EXPECT_EQ(sound, nullptr);
		}
		testing::internal::CaptureStderr();
		EXPECT_FALSE(Decode(c.mPath).mOk);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.mMessage);
	}
}

TEST(StatusCodeTest, PrintableCodesAreQuoted) {
	EXPECT_EQ(ORVO::SystemDecoderSource::FormatCode(0x77686174), "'what'");
	EXPECT_EQ(ORVO::SystemDecoderSource::FormatCode(2), "2");
	EXPECT_EQ(ORVO::SystemDecoderSource::FormatCode(-1), "-1");
}

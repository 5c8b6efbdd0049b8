// SourcesTest.cpp: decoding files made by the tests: which decoder a path picks, conversion to
// the engine's rate, sharing of files held in memory, and the messages of files that fail.
#include <support/AudioFixtures.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>
#include <audio/sources/SystemDecoderSource.h>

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
	// A 22.05 kHz Ogg file: vorbisfile keeps its rate; the general decoder converts it.
	std::vector<float> samples(22050 / 4, 0.25f);
	struct Case {
		const char* mName;
		uint32_t mFrames;
		uint32_t mRate;
	} cases[] = {
		{"low.ogg", 5512, 22050},
		{"low.ogg.bak", 5512, 22050},  // ".ogg" anywhere in the path
		{"low.OGG", 11025, RATE},      // case matters: the general decoder
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		std::string path = mFolder.File(c.mName);
		WriteOgg(path, 22050, 1, samples);
		Decoded decoded = Decode(path);
		ASSERT_TRUE(decoded.mOk);
		EXPECT_EQ(decoded.mInfo.mSampleRate, c.mRate);
		EXPECT_NEAR(decoded.mInfo.mFrames, c.mFrames, 2);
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

// MoviePlayerTest.cpp: the desktop movie player on the committed test movies (H.264 and AAC
// in MP4, VP8 and Vorbis in WebM, Theora and Vorbis in Ogg: one second of 160x90 pictures at
// 30 a second, red for the first half and blue for the second with a moving pattern in a
// corner, over a 440 Hz tone; the Theora encoder leaves most unchanged pictures out, as that
// format may): what the decoder gives,
// the lockstep clock, the lifecycle and its one end report, the controls, refusals and bad
// files, and the sound reaching the mixer.
#include <host/movie/KovaMovieDecoder.h>
#include <host/movie/KovaMovieLibraries.h>
#include <host/movie/KovaMoviePlayback.h>
#include <host/services/KovaDesktopMovies.h>
#include <audio/engine/AudioEngine.h>
#include <core/files/vfs.h>
#include <support/FakeTimeSource.h>
#include <support/TestWait.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kMovies = KOVA_TEST_DATA_DIR "/movies/";
const char* const kFormats[] = {"clip.mp4", "clip.webm", "clip.ogv"};
/// Pictures each of them holds at least.
const size_t kLeastPictures[] = {30, 30, 5};
constexpr double kFrame = 1.0 / 60.0;

enum Colour { RED, BLUE, OTHER };

Colour CentreColour(const KovaMovieDecoder::Picture& picture) {
	size_t at = ((size_t)(picture.mHeight / 2) * picture.mWidth + picture.mWidth / 2) * 4;
	int r = picture.mRGBA[at], g = picture.mRGBA[at + 1], b = picture.mRGBA[at + 2];
	if (r > 200 && g < 60 && b < 60) return RED;
	if (b > 200 && r < 60 && g < 60) return BLUE;
	return OTHER;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
	std::string path = ::testing::TempDir() + name;
	std::ofstream(path, std::ios::binary) << bytes;
	return path;
}

std::string ReadFile(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MoviePlayerTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		vfs_init();
		// The movie's sound goes to an engine without a device: the test renders it.
		if (!ORVO::AudioEngine::get()) ORVO::AudioEngine::createOffline(44100, 1024);
	}

	FakeTimeSource mClock;
	KovaDesktopMovies mMovies;
	int mEnds = 0;

	void Open(const std::string& url, uint32_t style = 0) {
		mMovies.SetLockstep(true);
		mMovies.Open(url, style, [this] { ++mEnds; });
	}
	/// One host frame: the movie's update, then the clock's step.
	void Frame() {
		mMovies.Update();
		mClock.Advance(kFrame);
	}
	/// Frames until the movie ended or the limit; the frames run.
	int RunToEnd(int limit = 240) {
		int frames = 0;
		while (mEnds == 0 && frames < limit) {
			Frame();
			++frames;
		}
		return frames;
	}
	Colour Showing() {
		const KovaMoviePlayback::Picture* picture = mMovies.GetPlayback()->GetPicture();
		return picture ? CentreColour(*picture) : OTHER;
	}
};

TEST_F(MoviePlayerTest, DecoderGivesEveryFormatsPicturesAndSound) {
	for (size_t f = 0; f < 3; ++f) {
		const char* format = kFormats[f];
		SCOPED_TRACE(format);
		KovaMovieDecoder decoder;
		ASSERT_TRUE(decoder.Open(kMovies + format, 44100)) << decoder.GetError();
		EXPECT_TRUE(decoder.HasPicture());
		EXPECT_TRUE(decoder.HasSound());
		KovaMovieDecoder::Picture picture;
		std::vector<float> sound;
		std::vector<Colour> colours;
		double last = -1.0;
		KovaMovieDecoder::Step step;
		while ((step = decoder.Next(picture, sound)) != KovaMovieDecoder::END) {
			ASSERT_NE(step, KovaMovieDecoder::FAILED) << decoder.GetError();
			if (step != KovaMovieDecoder::PICTURE) continue;
			EXPECT_EQ(picture.mWidth, 160u);
			EXPECT_EQ(picture.mHeight, 90u);
			EXPECT_GE(picture.mTime, last);
			last = picture.mTime;
			colours.push_back(CentreColour(picture));
		}
		ASSERT_GE(colours.size(), kLeastPictures[f]);
		ASSERT_LE(colours.size(), 30u);
		EXPECT_EQ(colours.front(), RED);
		EXPECT_EQ(colours.back(), BLUE);
		EXPECT_GE(last, 0.5);
		EXPECT_LE(last, 1.0);
		// About a second of stereo at the rate asked for, not silent.
		EXPECT_NEAR((double)sound.size() / 2 / 44100, 1.0, 0.1);
		float peak = 0.0f;
		for (float s : sound) peak = std::max(peak, std::fabs(s));
		EXPECT_GT(peak, 0.05f);
	}
}

TEST_F(MoviePlayerTest, DecoderRefusesWhatIsNoMovieWithAReason) {
	std::string mp4 = ReadFile(kMovies + "clip.mp4");
	struct Case {
		const char* name;
		std::string path;
		const char* why;
	} cases[] = {
		{"missing", kMovies + "no-such-movie.mp4", "no such file"},
		{"text", WriteFile("movie-text.mp4", "this is not a movie at all, only words\n"), "not a movie"},
		{"empty", WriteFile("movie-empty.webm", ""), "not a movie"},
		{"folder", kMovies, "not a movie"},
		// True reasons, not the codes the libraries return for them ("Cannot allocate memory",
		// "Device or resource busy").
		{"playlist", WriteFile("movie-list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nsegment0.ts\n#EXT-X-ENDLIST\n"),
		 "names other files"},
		{"huge picture",
		 WriteFile("movie-huge.y4m", "YUV4MPEG2 W65535 H65535 F30:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(1000, '\0')),
		 "65535x65535 is invalid"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		KovaMovieDecoder decoder;
		EXPECT_FALSE(decoder.Open(c.path, 44100));
		EXPECT_NE(decoder.GetError().find(c.why), std::string::npos) << decoder.GetError();
	}
	// Cut short at any of a few places: either refused or decoded up to the cut, never more.
	for (size_t cut : {size_t(40), mp4.size() / 3, mp4.size() - 500}) {
		SCOPED_TRACE(cut);
		KovaMovieDecoder decoder;
		if (!decoder.Open(WriteFile("movie-cut.mp4", mp4.substr(0, cut)), 44100)) {
			EXPECT_FALSE(decoder.GetError().empty());
			continue;
		}
		KovaMovieDecoder::Picture picture;
		std::vector<float> sound;
		int steps = 0;
		KovaMovieDecoder::Step step = KovaMovieDecoder::MORE;
		while (steps++ < 1000 && step != KovaMovieDecoder::END && step != KovaMovieDecoder::FAILED) {
			step = decoder.Next(picture, sound);
		}
		EXPECT_LT(steps, 1000);
	}
}

TEST_F(MoviePlayerTest, MissingMovieLibrariesAreNamed) {
	std::vector<std::string> names = KovaMovieLibraries::DefaultNames();
	EXPECT_EQ(names[KovaMovieLibraries::FORMAT].rfind("libavformat.so.", 0), 0u);
	names[KovaMovieLibraries::CODEC] = "libavcodec.so.0-none";
	KovaMovieLibraries libraries;
	std::string why;
	EXPECT_FALSE(libraries.Load(names, why));
	EXPECT_NE(why.find("libavcodec.so.0-none cannot be loaded"), std::string::npos) << why;
	EXPECT_TRUE(libraries.Load(KovaMovieLibraries::DefaultNames(), why)) << why;
	EXPECT_NE(libraries.avformat_open_input, nullptr);
}

// Regression: the sound's layout was copied into an unset one, whose old "map" was freed
// (seen when the resampler is made again for the second layout).
TEST_F(MoviePlayerTest, SoundWhoseLayoutChangesConvertsBothParts) {
	KovaMovieDecoder decoder;
	ASSERT_TRUE(decoder.Open(kMovies + "sound-layout-change.mkv", 44100)) << decoder.GetError();
	KovaMovieDecoder::Picture picture;
	std::vector<float> sound;
	KovaMovieDecoder::Step step;
	do {
		step = decoder.Next(picture, sound);
	} while (step != KovaMovieDecoder::END && step != KovaMovieDecoder::FAILED);
	EXPECT_EQ(step, KovaMovieDecoder::END) << decoder.GetError();
	// 0.3 s mono at 440 Hz, then 0.3 s stereo at 660 Hz (each with the encoder's padding).
	EXPECT_NEAR((double)sound.size() / 2 / 44100, 0.6, 0.1);
	float early = 0.0f, late = 0.0f;
	for (size_t i = 0; i < sound.size() / 2; ++i) {
		(i < 44100 / 4 ? early : late) = std::max(i < 44100 / 4 ? early : late, std::fabs(sound[i * 2 + 1]));
	}
	EXPECT_GT(early, 0.05f);
	EXPECT_GT(late, 0.05f);
}

TEST_F(MoviePlayerTest, RunawayTimesEndTheMovieAfterWhatItShowed) {
	struct Case {
		const char* file;
		int lastFrame;  // the frame it ends by, at most
		const char* message;
	} cases[] = {
		// Nine pictures and a second of sound, then one picture stamped at 1,000,000 s.
		{"runaway-picture.webm", 63, "next picture is stamped 1e+06 s"},
		// One picture every 100,000 s.
		{"sparse-pictures.webm", 8, "next picture is stamped 100000 s"},
		// A second of movie whose edit list repeats it 2000 times, stating a length of 1 s.
		{"edit-list-repeats.mp4", 6 * 60 + 6, "runs on past the 1.00 s its file states"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		mEnds = 0;
		testing::internal::CaptureStdout();
		Open(kMovies + c.file);
		mMovies.Play();
		int frames = RunToEnd(c.lastFrame + 60);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(mEnds, 1);
		EXPECT_LE(frames, c.lastFrame);
		EXPECT_GE(mMovies.GetPlayback()->GetShownPictures(), 1u);
		const std::string line = "KOVAMoviePlayerIOS: the movie '" + kMovies + c.file + "' stopped short: ";
		size_t first = out.find(line);
		ASSERT_NE(first, std::string::npos) << out;
		EXPECT_EQ(out.find("KOVAMoviePlayerIOS", first + 1), std::string::npos) << out;
		EXPECT_NE(out.find(c.message), std::string::npos) << out;
		mMovies.Close();
	}
}

// Regression: a cut-short movie ended when the decoding thread happened to reach the cut.
TEST_F(MoviePlayerTest, ACutShortMovieEndsAtTheSameFrameEveryRun) {
	std::string cut = WriteFile("movie-cut.webm", ReadFile(kMovies + "clip.webm").substr(0, 6000));
	// Where its decoded pictures and sound end.
	double end = 0.0;
	{
		KovaMovieDecoder decoder;
		ASSERT_TRUE(decoder.Open(cut, 44100));
		KovaMovieDecoder::Picture picture;
		std::vector<float> sound;
		KovaMovieDecoder::Step step;
		while ((step = decoder.Next(picture, sound)) != KovaMovieDecoder::END && step != KovaMovieDecoder::FAILED) {
			if (step == KovaMovieDecoder::PICTURE) end = std::max(end, picture.mTime + decoder.GetFrameDuration());
		}
		end = std::max(end, (double)sound.size() / 2 / 44100);
		EXPECT_FALSE(decoder.GetShortfall().empty());
	}
	ASSERT_GT(end, 0.2);
	for (int run = 0; run < 3; ++run) {
		mEnds = 0;
		testing::internal::CaptureStdout();
		Open(cut);
		mMovies.Play();
		int frames = RunToEnd();
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(mEnds, 1);
		EXPECT_NEAR(frames, std::ceil(end * 60), 1.0) << "run " << run;
		EXPECT_NE(out.find("stopped short: the file ends early"), std::string::npos) << out;
		mMovies.Close();
	}
}

// Regression: in real time the decoder waited on its four pictures while the mixer found
// the sound empty (a gap of one mixer buffer every so often).
TEST_F(MoviePlayerTest, RealTimeSoundIsAlwaysThereForTheMixer) {
	constexpr uint32_t kRate = 44100, kBuffer = 8192;  // the engine's default buffer
	KovaMoviePlayback playback(kMovies + "clip.webm", kRate, true);
	const std::shared_ptr<KovaMovieSoundSource>& sound = playback.GetSound();
	ASSERT_TRUE(sound);
	std::vector<float> out(kBuffer * 2);
	ORVO::PlayPosition position;
	uint64_t pulled = 0;
	int pulls = 0;
	for (;;) {
		double time = (double)pulled / kRate;
		playback.Advance(time, false);
		if (playback.IsFinished(time)) break;
		// The mixer's next buffer comes when the device asks, not when the decoder is ready,
		// with the main thread moving the movie meanwhile. The fault was a decoder that stops
		// for good at this time (its picture queue full, nothing taken from it), so the wait
		// only bounds how long that takes to show; a loaded machine can take seconds to decode
		// a buffer's length of sound, which is no gap.
		WaitUntil([&] {
			playback.Advance(time, false);
			return sound->GetHeldSeconds() >= (double)kBuffer / kRate || sound->IsFinished();
		});
		int64_t n = sound->pullFrames(out.data(), 2, kBuffer, position);
		ASSERT_LT(++pulls, 20);
		if (n <= 0) break;
		pulled += (uint64_t)n;
		if ((uint64_t)n < kBuffer) break;  // the end of the sound
	}
	// About a second of sound, every pull but the last one full: no gap.
	EXPECT_NEAR((double)pulled / kRate, 1.0, 0.1);
	EXPECT_EQ(sound->GetDroppedFrames(), 0u);
	EXPECT_TRUE(playback.TakeError().empty());
}

TEST_F(MoviePlayerTest, LockstepShowsThePictureOfEachFrameAndEndsOnce) {
	for (size_t f = 0; f < 3; ++f) {
		const char* format = kFormats[f];
		SCOPED_TRACE(format);
		mEnds = 0;
		Open(kMovies + format);
		mMovies.Play();
		EXPECT_TRUE(mMovies.IsVisible());
		std::vector<Colour> shown;
		int frames = 0;
		while (mEnds == 0 && frames < 240) {
			Frame();
			if (mEnds == 0) shown.push_back(Showing());
			++frames;
		}
		EXPECT_EQ(mEnds, 1);
		// One second at 60 frames a second (the sound may run a few hundredths longer), every
		// picture shown once (30 fps: none dropped).
		EXPECT_GE(frames, 59);
		EXPECT_LE(frames, 64);
		ASSERT_GE(shown.size(), 50u);
		EXPECT_EQ(shown[15], RED);
		EXPECT_EQ(shown[45], BLUE);
		EXPECT_EQ(mMovies.GetPlayback()->GetDroppedPictures(), 0u);
		EXPECT_GE(mMovies.GetPlayback()->GetShownPictures(), kLeastPictures[f]);
		EXPECT_FALSE(mMovies.IsVisible());
		for (int i = 0; i < 30; ++i) Frame();
		EXPECT_EQ(mEnds, 1);
		mMovies.Close();
	}
}

TEST_F(MoviePlayerTest, PauseHoldsTheMovieAndItStillEndsOnceAfterPlay) {
	Open(kMovies + "clip.webm");
	mMovies.Play();
	for (int i = 0; i < 20; ++i) Frame();
	mMovies.Pause();
	double held = mMovies.GetTime();
	for (int i = 0; i < 120; ++i) Frame();
	EXPECT_EQ(mMovies.GetTime(), held);
	EXPECT_EQ(mEnds, 0);
	EXPECT_TRUE(mMovies.IsVisible());
	mMovies.Play();
	int frames = RunToEnd();
	EXPECT_EQ(mEnds, 1);
	EXPECT_NEAR(frames, 61 - 20, 3);
}

TEST_F(MoviePlayerTest, CloseAndASecondOpenReportNothingOfTheMovieBefore) {
	int firstEnds = 0;
	mMovies.SetLockstep(true);
	mMovies.Open(kMovies + "clip.mp4", 0, [&firstEnds] { ++firstEnds; });
	mMovies.Play();
	for (int i = 0; i < 10; ++i) Frame();
	Open(kMovies + "clip.ogv");
	mMovies.Play();
	RunToEnd();
	EXPECT_EQ(firstEnds, 0);
	EXPECT_EQ(mEnds, 1);

	mEnds = 0;
	Open(kMovies + "clip.webm");
	mMovies.Play();
	for (int i = 0; i < 10; ++i) Frame();
	mMovies.Close();
	EXPECT_FALSE(mMovies.IsVisible());
	for (int i = 0; i < 120; ++i) Frame();
	EXPECT_EQ(mEnds, 0);
}

TEST_F(MoviePlayerTest, ControlsPauseAndEndUnlessTheStyleIsNone) {
	auto key = [](SDL_Keycode code) {
		SDL_Event event{};
		event.type = SDL_KEYDOWN;
		event.key.keysym.sym = code;
		return event;
	};
	SDL_Event click{};
	click.type = SDL_MOUSEBUTTONDOWN;
	click.button.button = SDL_BUTTON_LEFT;

	// No controls: everything is taken from the game, nothing changes the movie.
	Open(kMovies + "clip.webm", 0);
	mMovies.Play();
	Frame();
	for (const SDL_Event& event : {key(SDLK_ESCAPE), key(SDLK_SPACE), click}) {
		EXPECT_TRUE(mMovies.HandleEvent(event));
	}
	EXPECT_FALSE(mMovies.IsHeld());
	EXPECT_EQ(mEnds, 0);
	EXPECT_TRUE(mMovies.IsVisible());

	// Controls: space and a click pause and resume; escape ends, reported once.
	Open(kMovies + "clip.webm", 1);
	mMovies.Play();
	Frame();
	EXPECT_TRUE(mMovies.HandleEvent(key(SDLK_SPACE)));
	EXPECT_TRUE(mMovies.IsHeld());
	double held = mMovies.GetTime();
	for (int i = 0; i < 90; ++i) Frame();
	EXPECT_EQ(mMovies.GetTime(), held);
	EXPECT_EQ(mEnds, 0);
	EXPECT_TRUE(mMovies.HandleEvent(click));
	EXPECT_FALSE(mMovies.IsHeld());
	Frame();
	EXPECT_GT(mMovies.GetTime(), held);
	EXPECT_TRUE(mMovies.HandleEvent(key(SDLK_ESCAPE)));
	EXPECT_EQ(mEnds, 1);
	EXPECT_FALSE(mMovies.IsVisible());
	// Hidden, it takes nothing more.
	EXPECT_FALSE(mMovies.HandleEvent(key(SDLK_ESCAPE)));
	for (int i = 0; i < 90; ++i) Frame();
	EXPECT_EQ(mEnds, 1);
}

TEST_F(MoviePlayerTest, WhatCannotPlayLogsOnceAndEndsWhenPlayed) {
	struct Case {
		std::string url;
		const char* message;
	} cases[] = {
		{"http://example.com/intro.mp4", "not web addresses"},
		{"https://example.com/intro.mp4", "not web addresses"},
		{"file://example.com/intro.mp4", "file:///path"},
		{"", "no movie named"},
		{kMovies + "no-such-movie.mp4", "no such file"},
		{"file://" + kMovies + "no-such-movie.mp4", "no such file"},
		{WriteFile("movie-words.ogv", "words, not a movie"), "not a movie"},
		{WriteFile("movie-half.webm", ReadFile(kMovies + "clip.webm").substr(0, 5000)), "the file ends early"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.url);
		mEnds = 0;
		testing::internal::CaptureStdout();
		Open(c.url);
		for (int i = 0; i < 5; ++i) Frame();
		EXPECT_EQ(mEnds, 0);  // not played yet
		mMovies.Play();
		RunToEnd(30);
		for (int i = 0; i < 5; ++i) Frame();
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(mEnds, 1);
		const std::string line = "KOVAMoviePlayerIOS: ";
		size_t first = out.find(line);
		ASSERT_NE(first, std::string::npos) << out;
		EXPECT_EQ(out.find(line, first + 1), std::string::npos) << out;
		EXPECT_NE(out.find(c.message), std::string::npos) << out;
		mMovies.Close();
	}
}

TEST_F(MoviePlayerTest, FileURLsAndPathsNameTheSameFile) {
	std::string why;
	struct Case {
		const char* url;
		const char* path;
	} cases[] = {
		{"movies/intro.mp4", "movies/intro.mp4"},
		{"/abs/intro.webm", "/abs/intro.webm"},
		{"file:///abs/intro.webm", "/abs/intro.webm"},
		{"file://localhost/abs/my%20intro.ogv", "/abs/my intro.ogv"},
		{"file:///abs/100%", "/abs/100%"},
		{"rtsp://host/stream", ""},
		{"file:///abs/%00x", ""},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(KovaDesktopMovies::PathOfURL(c.url, why), c.path) << c.url;
	}
	// A file:// URL plays the same movie as its path.
	Open("file://" + kMovies + "clip.mp4");
	mMovies.Play();
	EXPECT_NEAR(RunToEnd(), 61, 3);
}

TEST_F(MoviePlayerTest, PicturesFitInsideTheFrameWithBars) {
	struct Case {
		float pw, ph, w, h;
		KovaDesktopMovies::Fit fit;
	} cases[] = {
		{160, 90, 320, 480, {0, 150, 320, 180}},   // bars above and below
		{160, 90, 1280, 360, {320, 0, 640, 360}},  // bars left and right
		{160, 90, 640, 360, {0, 0, 640, 360}},     // none
		{0, 90, 640, 360, {0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		KovaDesktopMovies::Fit fit = KovaDesktopMovies::FitInside(c.pw, c.ph, c.w, c.h);
		EXPECT_FLOAT_EQ(fit.mX, c.fit.mX);
		EXPECT_FLOAT_EQ(fit.mY, c.fit.mY);
		EXPECT_FLOAT_EQ(fit.mWidth, c.fit.mWidth);
		EXPECT_FLOAT_EQ(fit.mHeight, c.fit.mHeight);
	}
}

TEST_F(MoviePlayerTest, TheSoundPlaysThroughTheMixerWhilePlaying) {
	ORVO::SystemData& system = ORVO::AudioEngine::get()->system();
	std::vector<int16_t> out(1024 * 2);
	auto peak = [&] {
		system.renderOutput(out.data(), 1024);
		int top = 0;
		for (int16_t s : out) top = std::max(top, std::abs((int)s));
		return top;
	};
	Open(kMovies + "clip.mp4");
	for (int i = 0; i < 10; ++i) Frame();
	EXPECT_EQ(peak(), 0);  // ready, not played
	mMovies.Play();
	Frame();
	EXPECT_GT(peak(), 3000);
	mMovies.Pause();
	EXPECT_EQ(peak(), 0);
	mMovies.Close();
	EXPECT_EQ(peak(), 0);
}

} // namespace

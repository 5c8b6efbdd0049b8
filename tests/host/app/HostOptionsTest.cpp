// HostOptionsTest.cpp: the host's command line (help, version, seed, frames, vsync, timing,
// a game or none), paths given relative to the folder kova started in, and the frame-time report.
#include <host/app/KovaHost.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs ParseHostOptions on a literal list of words. The list is taken by value, so putting the
// program name in front leaves the caller's table untouched. The const_cast is there because the
// parser takes main's char** form.
bool Parse(std::vector<const char*> args, KovaHostOptions& options, std::string& error) {
	// The parser reads a full argv, where element 0 is the program's name and the options start at
	// 1.
	args.insert(args.begin(), "kova");
	// The array has no closing null pointer as main's argv would, so the parser has to stop at the
	// count. That is how a lone "--seed" is found to lack its number.
	return ParseHostOptions((int)args.size(), const_cast<char**>(args.data()), options, error);
}

} // namespace

TEST(HostOptionsTest, GoodCommandLines) {
	KovaHostOptions options;
	std::string error;
	ASSERT_TRUE(Parse({"--headless", "--seed", "4294967295", "--frames", "5", "game"}, options, error)) << error;
	EXPECT_TRUE(options.mHeadless);
	EXPECT_TRUE(options.mSeedGiven);
	// 4294967295 is 2^32 - 1, the largest seed accepted; one more is refused in the table of bad
	// command lines.
	EXPECT_EQ(options.mSeed, 4294967295u);
	EXPECT_EQ(options.mFrames, 5);
	EXPECT_EQ(options.mGame, "game");

	// After "--" a word starting with '-' is the game.
	KovaHostOptions dashed;
	ASSERT_TRUE(Parse({"--frames", "0", "--", "-game"}, dashed, error)) << error;
	// Zero is a valid frame count, so it must parse, while an empty count is an error.
	EXPECT_EQ(dashed.mFrames, 0);
	EXPECT_EQ(dashed.mGame, "-game");

	KovaHostOptions bare;
	ASSERT_TRUE(Parse({"--help"}, bare, error));
	EXPECT_TRUE(bare.mHelp);
	EXPECT_TRUE(bare.mGame.empty()) << "no game given: the caller prints the usage";
	EXPECT_FALSE(bare.mSeedGiven);
	EXPECT_EQ(bare.mSeed, KovaHostOptions::DEFAULT_SEED);
	// The options already hold the result of "--help", so only the version flag is checked after
	// this second parse.
	ASSERT_TRUE(Parse({"--version"}, bare, error));
	EXPECT_TRUE(bare.mVersion);
}

TEST(HostOptionsTest, BadCommandLinesSayWhy) {
	const struct {
		std::vector<const char*> mArgs;
		// The whole message, compared exactly. An empty argument leaves the blank after the colon
		// at the end, and " 5" gives two blanks, one from the message and one from the argument.
		const char* mError;
	} cases[] = {
		{{"--seed"}, "--seed needs a number"},
		{{"--seed", "-1"}, "bad seed: -1"},
		{{"--seed", "4294967296"}, "bad seed: 4294967296"},
		{{"--seed", "7x"}, "bad seed: 7x"},
		{{"--seed", ""}, "bad seed: "},
		{{"--frames", "-2"}, "bad frame count: -2"},
		// An empty or signed count is refused like an empty seed, not read as 0 frames.
		{{"--frames", ""}, "bad frame count: "},
		{{"--frames", " 5"}, "bad frame count:  5"},
		{{"--frames", "+5"}, "bad frame count: +5"},
		{{"--frames", "2147483648"}, "bad frame count: 2147483648"},
		{{"--fast"}, "unknown option: --fast"},
		// A short option is an option too, not the game: the next word is not blamed.
		{{"-x", "game"}, "unknown option: -x"},
		{{"a", "b"}, "unexpected argument: b"},
		{{"a", "--", "b"}, "unexpected argument: b"},
	};
	for (const auto& c : cases) {
		KovaHostOptions options;
		std::string error;
		EXPECT_FALSE(Parse(c.mArgs, options, error)) << c.mError;
		EXPECT_EQ(error, c.mError);
	}
}

TEST(HostOptionsTest, RelativePathsResolveAgainstTheStartFolder) {
	const struct {
		const char* mFolder;
		const char* mPath;
		const char* mResolved;
	} cases[] = {
		{"/home/me", "shot.png", "/home/me/shot.png"},
		{"/home/me/", "out/shot.png", "/home/me/out/shot.png"},
		{"/home/me", "/tmp/shot.png", "/tmp/shot.png"},
		{"/", "shot.png", "/shot.png"},
		{"/home/me", "", ""},
		{"", "shot.png", "shot.png"},
	};
	// Folder and path are joined by exactly one slash, whether or not the folder ends in one. An
	// absolute path ignores the folder, an empty path stays empty rather than turning into the
	// folder, and an empty folder leaves the path as it was.
	for (const auto& c : cases) EXPECT_EQ(ResolveAgainst(c.mFolder, c.mPath), c.mResolved) << c.mPath;
}

TEST(HostOptionsTest, VsyncAndTimingOptionsParseAndBadValuesAreRefused) {
	const struct {
		std::vector<const char*> mArgs;
		bool mOk;
		// Three states: -1 when the command line does not say, 0 for off, 1 for on. A refused
		// value leaves it at -1.
		int mVsync;
		bool mTiming;
		const char* mError;
	} cases[] = {
		{{"kova", "game"}, true, -1, false, ""},
		{{"kova", "--vsync", "off", "game"}, true, 0, false, ""},
		{{"kova", "--vsync", "on", "--timing", "game"}, true, 1, true, ""},
		{{"kova", "--vsync", "0", "game"}, false, -1, false, "--vsync needs on or off"},
		{{"kova", "--vsync"}, false, -1, false, "--vsync needs on or off"},
	};
	for (const auto& c : cases) {
		KovaHostOptions options;
		std::string error;
		std::vector<char*> argv;
		// These rows carry "kova" themselves, so they go to ParseHostOptions directly; Parse would
		// add a second one, which would be taken for the game.
		for (const char* arg : c.mArgs) argv.push_back(const_cast<char*>(arg));
		EXPECT_EQ(ParseHostOptions((int)argv.size(), argv.data(), options, error), c.mOk) << c.mArgs.size();
		EXPECT_EQ(options.mVsync, c.mVsync);
		EXPECT_EQ(options.mTiming, c.mTiming);
		EXPECT_EQ(error, c.mError);
	}
}

TEST(HostOptionsTest, FrameTimeReportHoldsTheMedianOfTheFrames) {
	// With no frames there is nothing to average or pick from, so the report has a text of its
	// own.
	EXPECT_EQ(FormatFrameTimes({}), "kova: timing: no frames");
	// The times come unsorted: the middle of 1, 2, 3 is 2, which is not the middle of the input
	// order.
	EXPECT_EQ(FormatFrameTimes({3.0, 1.0, 2.0}), "kova: timing: frames=3 median=2.000 mean=2.000 min=1.000 max=3.000 (ms)");
	// An even count takes the mean of the two middle times: sorted 1, 2, 4, 9 gives (2 + 4) / 2 =
	// 3. The mean is 16 / 4 = 4, so the two figures cannot be mixed up unnoticed.
	EXPECT_EQ(FormatFrameTimes({4.0, 1.0, 2.0, 9.0}),
	          "kova: timing: frames=4 median=3.000 mean=4.000 min=1.000 max=9.000 (ms)");
}

// HostOptionsTest.cpp: the host's command line (vsync and timing) and its frame-time report.
#include <host/app/KovaHost.h>
#include <gtest/gtest.h>
#include <vector>

TEST(HostOptionsTest, VsyncAndTimingOptionsParseAndBadValuesAreRefused) {
	const struct {
		std::vector<const char*> mArgs;
		bool mOk;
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
		for (const char* arg : c.mArgs) argv.push_back(const_cast<char*>(arg));
		EXPECT_EQ(ParseHostOptions((int)argv.size(), argv.data(), options, error), c.mOk) << c.mArgs.size();
		EXPECT_EQ(options.mVsync, c.mVsync);
		EXPECT_EQ(options.mTiming, c.mTiming);
		EXPECT_EQ(error, c.mError);
	}
}

TEST(HostOptionsTest, FrameTimeReportHoldsTheMedianOfTheFrames) {
	EXPECT_EQ(FormatFrameTimes({}), "kova: timing: no frames");
	EXPECT_EQ(FormatFrameTimes({3.0, 1.0, 2.0}), "kova: timing: frames=3 median=2.000 mean=2.000 min=1.000 max=3.000 (ms)");
	EXPECT_EQ(FormatFrameTimes({4.0, 1.0, 2.0, 9.0}),
	          "kova: timing: frames=4 median=3.000 mean=4.000 min=1.000 max=9.000 (ms)");
}

// AKUTest.cpp: the host API's context life cycle, callbacks, scripts and frame timing.
#include <support/TestTempDir.h>
#include <aku/AKU.h>
#include <core/registry/KOVAFrameHooks.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaRuntime.h>
#include <platform/KOVAEnvironment.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/loop/KOVASim.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Drives the host API through process-wide state: making a context makes it current, selecting or
// removing one changes that, and calls that take no id act on whichever context is current. Tests
// therefore make a context before using scripts, callbacks, input or timing, and select again
// after removing the current one. Tear-down runs even when an ASSERT ends a test early, so neither
// the timing switch nor leftover contexts reach the next test.
struct AKUTest : ::testing::Test {
	void TearDown() override {
		KOVAFrameHooks::SetFrameTiming(false);
		AKUShutdown();
	}
};

} // namespace

TEST_F(AKUTest, ContextIdsCountUpAndNewContextIsCurrent) {
	int a = AKUNewContext();
	int b = AKUNewContext();
	EXPECT_EQ(b, a + 1);
	KOVAGlobals* gb = KOVAContextTable::Current();
	ASSERT_NE(gb, nullptr);
	AKUSelectContext(a);
	EXPECT_NE(KOVAContextTable::Current(), gb);
	// a is current when it is removed, and b still exists, yet nothing becomes current: removal
	// does not fall back to another context.
	AKURemoveContext(a);
	EXPECT_EQ(KOVAContextTable::Current(), nullptr);
	AKUSelectContext(a);  // removed: nothing current
	EXPECT_EQ(KOVAContextTable::Current(), nullptr);
	int c = AKUNewContext();
	EXPECT_EQ(c, b + 1);  // ids are never reused
}

TEST_F(AKUTest, SelectUnknownLeavesNothingCurrent) {
	AKUSelectContext(0);
	EXPECT_EQ(KOVAContextTable::Current(), nullptr);
	int id = AKUNewContext();
	// Ids count up by one and id is the newest, so id + 100 has not been handed out.
	AKUSelectContext(id + 100);
	EXPECT_EQ(KOVAContextTable::Current(), nullptr);
	EXPECT_EQ(AKUGetMainLuaState(), nullptr);
	AKURemoveContext(id + 100);  // unknown: nothing
	AKUSelectContext(id);
	EXPECT_NE(AKUGetMainLuaState(), nullptr);
}

TEST_F(AKUTest, CallbackGettersAndUserData) {
	int id = AKUNewContext();
	// A fresh context holds null window callbacks, while its traceback callback starts as the
	// default printer.
	EXPECT_EQ(AKUGetOpenWindowCallback(), nullptr);
	EXPECT_EQ(AKUGetEnterFullscreenCallback(), nullptr);
	EXPECT_EQ(AKUGetErrorTracebackCallback(), &AKUPrintErrorTraceback);
	// The setters write the current context's table, which the engine reads.
	static int opened;  // static for the capture-free callback; set here for a repeated run
	opened = 0;
	AKUSetOpenWindowCallback([](const char*, double, double) { ++opened; });
	// 31 is the chunk's exact length in characters, so it must change with the text; a smaller
	// number would cut the call short.
	AKURunMemoryChunk("KOVASim.openWindow('t', 10, 10)", 31);
	EXPECT_EQ(opened, 1);
	AKUSetErrorTracebackCallback(nullptr);  // null restores the default
	EXPECT_EQ(AKUGetErrorTracebackCallback(), &AKUPrintErrorTraceback);
	int other = AKUNewContext();  // a second context has its own table
	EXPECT_EQ(AKUGetOpenWindowCallback(), nullptr);
	AKURemoveContext(other);
	// Removing other, which was current, left nothing current, so the first context must be
	// selected before user data can be attached.
	AKUSelectContext(id);
	int data = 0;
	AKUAttachUserData(&data);
	EXPECT_EQ(AKUGetUserData(), &data);
	AKURemoveContext(id);
	// With nothing current the getters give the defaults.
	EXPECT_NE(AKUGetEnterFullscreenCallback(), nullptr);
	// Not null here, unlike in a fresh context, where the same getter returned null.
	EXPECT_NE(AKUGetOpenWindowCallback(), nullptr);
	EXPECT_EQ(AKUGetErrorTracebackCallback(), &AKUPrintErrorTraceback);
	AKUAttachUserData(&data);  // nothing current: ignored
	EXPECT_EQ(AKUGetUserData(), nullptr);
}

TEST_F(AKUTest, ShutdownTwiceDoesNothingTheSecondTime) {
	AKUNewContext();
	AKUNewContext();
	AKUShutdown();
	EXPECT_EQ(KOVAContextTable::Current(), nullptr);
	AKUShutdown();
	EXPECT_EQ(KOVAContextTable::Current(), nullptr);
}

TEST_F(AKUTest, ScreenValuesReachEnvironmentAndDevice) {
	AKUNewContext();
	AKUSetDisplayResolution(640, 960);
	AKUSetDisplayDpi(326);
	ASSERT_NE(KOVAGlobals::GetGlobal<KOVAEnvironment>(), nullptr);
	// The values live in the environment's class table, where scripts read them.
	const char* check =
		"assert(KOVAEnvironment.horizontalResolution == 640)\n"
		"assert(KOVAEnvironment.verticalResolution == 960)\n"
		"assert(KOVAEnvironment.screenDpi == 326)\n";
	// A failed assert in the chunk would give a nonzero status, so 0 means all three values
	// matched.
	EXPECT_EQ(AKURunMemoryChunk(check, (int)strlen(check)), 0);
}

TEST_F(AKUTest, InputEventsNeedMatchingDeviceAndSensorType) {
	AKUNewContext();
	AKUNameInputConfiguration("iPhone");
	AKUAllocInputDevices(1);
	AKUNameInputDevice(0, "device");
	AKUAllocDeviceSensors(0, 2);
	AKUAddCompassSensor(0, 0, "compass");
	AKUAddTouchSensor(0, 1, "touch");
	auto* input = KOVAGlobals::GetGlobal<KOVAInputMgr>();
	AKUPostTouchEvent(0, 1, 1, true, 1, 2);
	// Slot 0 holds the compass, so a touch posted there queues nothing.
	AKUPostTouchEvent(0, 0, 1, true, 1, 2);  // wrong type
	AKUPostTouchEvent(3, 1, 1, true, 1, 2);  // no device
	AKUPostCompassEvent(0, 0, 90);
	AKUPostTouchCancel(0, 7);                // no sensor slot
	// Two of the five posts are accepted, giving 30 bytes; the sum must follow any change to
	// either record's layout.
	EXPECT_EQ(input->GetQueuedBytes(), 23u + 7u);  // one touch record, one compass record
}

TEST_F(AKUTest, RunScriptFileMissingSyntaxErrorAndSuccess) {
	AKUNewContext();
	testing::internal::CaptureStdout();
	EXPECT_EQ(AKURunScriptFile("/nonexistent/kova/script.lua"), -1);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

	TestTempDir dir;
	std::string bad = dir / "bad.lua";
	WriteFile(bad, "local x = = 1\n");
	testing::internal::CaptureStdout();
	EXPECT_NE(AKURunScriptFile(bad.c_str()), 0);
	std::string out = testing::internal::GetCapturedStdout();
	// rfind from position 0 can match only at the start, so this is a prefix test.
	EXPECT_EQ(out.rfind("-- ", 0), 0u) << out;
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);

	std::string good = dir / "good.lua";
	WriteFile(good, "ranScript = 42\n");
	EXPECT_EQ(AKURunScriptFile(good.c_str()), 0);
	lua_State* L = AKUGetMainLuaState();
	ASSERT_NE(L, nullptr);
	// Still 0 after bad.lua: a script that fails to compile is not counted, while the error raised
	// at run time in the next test is.
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
}

TEST_F(AKUTest, RunMemoryChunkRefusesEmptyAndNegativeSizes) {
	AKUNewContext();
	const char* chunk = "error('boom')";
	// The chunk raises an error if it runs, so 0 here and the zero error count below show that it
	// never ran.
	EXPECT_EQ(AKURunMemoryChunk(chunk, 0), 0);
	EXPECT_EQ(AKURunMemoryChunk(chunk, -5), -1);  // refused as a failure, never as success
	EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
	testing::internal::CaptureStdout();
	EXPECT_NE(AKURunMemoryChunk(chunk, (int)strlen(chunk)), 0);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("boom"), std::string::npos);
	EXPECT_EQ(AKUGetScriptErrorCount(), 1u);
}

TEST_F(AKUTest, PauseAndFrameTimingLines) {
	AKUNewContext();
	AKUSetPaused(1);
	EXPECT_TRUE(KOVAGlobals::GetGlobal<KOVASim>()->IsPaused());
	// 2 unpauses although it is nonzero, so the argument is not read as a plain C truth value.
	AKUSetPaused(2);
	EXPECT_FALSE(KOVAGlobals::GetGlobal<KOVASim>()->IsPaused());

	KOVAFrameHooks::SetFrameTiming(true);
	testing::internal::CaptureStdout();
	AKUUpdate();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.rfind("AKUUpdate 0 ", 0), 0u) << out;
	// The leading newline ties the match to the start of a later line.
	EXPECT_NE(out.find("\nAKUUpdate 1 "), std::string::npos) << out;
	// The first frame runs the simulation's zero-length step, which times itself too.
	EXPECT_NE(out.find("\nStepSim 0 "), std::string::npos) << out;
	EXPECT_NE(out.find("\nStepSim 1 "), std::string::npos) << out;
	// Two pairs of lines, AKUUpdate 0 and 1 and StepSim 0 and 1, make four; anything else printed
	// during the frame fails the test.
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
}

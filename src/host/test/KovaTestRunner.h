// KovaTestRunner.h: `kova --test`: offers the Lua test module to the script and, after the
// last frame, says whether the script finished.
#pragma once
#include <string>

struct lua_State;

/// Makes require("kovatest") load the test module built into the host, and makes os.exit
/// judge the test first: a success status asked for before the test finished ends the
/// process with status 1 and the report of what was missing.
void KovaPreloadTestModule(lua_State* L);

/// From the launch of a test run (script: its name for the report) until the host has judged
/// it (KovaCloseTestRun): a process that ends meanwhile other than through os.exit exits
/// with status 1 and says so.
void KovaOpenTestRun(const std::string& script);
void KovaCloseTestRun();

/// Whether the game's simulation loop is paused now (KOVASim.pauseTimer, or the host's pause).
bool KovaSimIsPaused();

/// One step of every running test case alone (kovatest.running), of length 0: the host calls
/// it for each frame in which the paused simulation stepped nothing, so a test's waits go on
/// and it can answer what the game paused behind (an alert).
void KovaStepTestCases(lua_State* L);

/// After the frames: empty when the script reached done() and every case it started finished;
/// otherwise what is missing (the cases still waiting, and for what).
std::string KovaUnfinishedTest(lua_State* L);

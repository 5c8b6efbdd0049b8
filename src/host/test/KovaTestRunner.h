// KovaTestRunner.h: `kova --test`: offers the Lua test module to the script and, after the
// last frame, says whether the script finished.
#pragma once
#include <string>

struct lua_State;

/// Makes require("kovatest") load the test module built into the host.
void KovaPreloadTestModule(lua_State* L);

/// After the frames: empty when the script reached done() and every case it started finished;
/// otherwise what is missing (the cases still waiting, and for what).
std::string KovaUnfinishedTest(lua_State* L);

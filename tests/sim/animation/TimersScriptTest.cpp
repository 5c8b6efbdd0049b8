// TimersScriptTest.cpp: runs the timer and curve scripts in scripts/ on a fake clock, one
// step per frame, and checks that each finished every case within the host's frames.
#include <support/FakeTimeSource.h>
#include <core/aku/AKU.h>
#include <sim/loop/KOVASim.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

TEST(TimersScriptTest, ScriptsFinishEveryCaseWithinTheHostFrames) {
	for (const char* name : {"timers_timer.lua", "timers_curves.lua"}) {
		SCOPED_TRACE(name);
		FakeTimeSource clock;
		AKUNewContext();
		KOVASim* sim = KOVASim::GetPtr();
		std::ifstream in(std::string(KOVA_SIM_SCRIPTS) + "/" + name);
		std::stringstream text;
		text << in.rdbuf();
		std::string script = text.str();
		ASSERT_FALSE(script.empty());
		EXPECT_EQ(AKURunMemoryChunk(script.data(), (int)script.size()), 0);
		for (int i = 0; i < 10; ++i) {  // as many frames as the host runs
			clock.Advance(sim->GetStep());
			sim->RunFrame();
		}
		lua_State* L = AKUGetMainLuaState();
		lua_getglobal(L, "done");
		EXPECT_TRUE(lua_toboolean(L, -1));
		lua_pop(L, 1);
		EXPECT_EQ(AKUGetScriptErrorCount(), 0u);
		AKUShutdown();
	}
}

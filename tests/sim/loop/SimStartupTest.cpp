// SimStartupTest.cpp: core and the simulation start without any subsystem above them (this
// test links the simulation library alone), and a frame runs the context's frame hooks.
#include <core/lua/KOVALuaRuntime.h>
#include <core/registry/KOVAFrameHooks.h>
#include <core/registry/KOVAGlobals.h>
#include <core/startup/KOVAStartup.h>
#include <sim/KOVASimSubsystem.h>
#include <sim/loop/KOVASim.h>
#include <gtest/gtest.h>
#include <string>

TEST(SimStartupTest, CoreAndSimStartAloneAndFramesRunTheirHooks) {
	ASSERT_EQ(KOVAStartup::Check({&KOVACoreSubsystem(), &KOVASimSubsystem()}, false), "");
	KOVAStartup::StartLibraries({&KOVACoreSubsystem(), &KOVASimSubsystem()}, false);
	KOVAGlobals* globals = KOVAContextTable::CreateContext();
	KOVAStartup::InitContext(globals);
	{
		KOVALuaStateGuard state = KOVALuaRuntime::Get().AcquireState();
		ASSERT_EQ(luaL_dostring(state, "assert(KOVASim.getStep() > 0) assert(KOVAGfxDevice == nil) "
		                               "assert(KOVATimer.new()) return KOVASim.getVersion()"), 0)
			<< lua_tostring(state, -1);
		lua_pop(state, 1);
	}

	static std::string trace;  // static for the capture-free hooks; emptied for a repeated run
	trace.clear();
	KOVAFrameHooks* hooks = KOVAFrameHooks::Current();
	hooks->Add(KOVAFrameHooks::BEFORE_STEPS, [](void*) { trace += "b"; });
	hooks->Add(KOVAFrameHooks::AFTER_STEPS, [](void*) { trace += "a"; });
	KOVASim::Get().RunFrame();
	EXPECT_EQ(trace, "ba");
	KOVASim::Get().PauseLoop();
	trace.clear();
	KOVASim::Get().RunFrame();
	EXPECT_EQ(trace, "b");  // a paused frame pumps, but does not step or hand back

	KOVAStartup::FinalizeContext(globals);
	KOVAContextTable::DeleteContext(globals);
	KOVAStartup::StopLibraries();
}

// ScriptTest.cpp: the Lua side of actions, coroutines and script nodes that a script cannot
// check itself: errors reported to the host, on a fake clock (one step per frame).
#include <support/FakeTimeSource.h>
#include <support/TestContext.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaState.h>
#include <sim/actions/KOVACoroutine.h>
#include <sim/loop/KOVASim.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Members are built in declaration order and destroyed in reverse, with the TestLua base built
// first and destroyed last. mSim comes after mContext so that GetPtr() is called once the context
// is up; keep this order.
struct LuaRig : TestLua {
	FakeTimeSource mClock;  // before the context: the simulation reads it from construction on
	TestContext mContext{TestSubsystems::CORE_SIM};
	KOVASim* mSim = KOVASim::GetPtr();

	/// Host frames one step apart on the fake clock.
	void Frames(int count) {
		for (int i = 0; i < count; ++i) {
			// The clock moves before the frame runs, so even the first frame sees a full step
			// elapsed.
			mClock.Advance(mSim->GetStep());
			mSim->RunFrame();
		}
	}
};

} // namespace

// The yield puts the error in a later resume, driven by Frames(), so the script chunk itself still
// returns 0.
TEST(ScriptTest, CoroutineErrorIsReportedThenTheCoroutineHalts) {
	LuaRig rig;
	ASSERT_EQ(rig.Run(R"(
		KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)
		KOVASim.setTraceback(function(message)
			traced = message
			onThread = coroutine.running() ~= nil
		end)
		stops = 0
		co = KOVACoroutine.new()
		co:setListener(KOVAAction.EVENT_STOP, function() stops = stops + 1 end)
		co:run(function()
			coroutine.yield()
			error("boom")
		end)
	)"), 0);
	testing::internal::CaptureStdout();
	rig.Frames(3);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("boom"), std::string::npos) << out;
	EXPECT_NE(out.find("stack traceback"), std::string::npos) << out;
	// Three frames ran but the count is one: the halted coroutine is not resumed to fail again.
	EXPECT_EQ(TestLua::ErrorCount(), 1u);
	EXPECT_NE(rig.String("traced").find("boom"), std::string::npos);
	// Under Lua 5.1 rules coroutine.running() is nil on the main thread, so true means the
	// traceback function ran on a coroutine.
	EXPECT_TRUE(rig.Bool("onThread"));
	ASSERT_EQ(rig.Run("assert(stops == 1 and not co:isBusy() and not co:isActive())"), 0);
}

// co:stop() does not unwind the running function: it carries on to error(), whose message must
// still reach the host.
TEST(ScriptTest, ErrorAfterStoppingItselfIsStillReported) {
	LuaRig rig;
	ASSERT_EQ(rig.Run(R"(
		co = KOVACoroutine.new()
		co:run(function()
			co:stop()
			error("after stop")
		end)
	)"), 0);
	testing::internal::CaptureStdout();
	rig.Frames(2);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("after stop"), std::string::npos) << out;
	EXPECT_EQ(TestLua::ErrorCount(), 1u);
	ASSERT_EQ(rig.Run("assert(co:isDone() and not co:isActive())"), 0);
}

TEST(ScriptTest, ScriptNodeCallbackErrorIsReportedAndTheRunGoesOn) {
	LuaRig rig;
	// setAttr comes last, when the link and both callbacks are already in place for the update.
	ASSERT_EQ(rig.Run(R"(
		a, b = KOVAScriptNode.new(), KOVAScriptNode.new()
		a:reserveAttrs(1)
		b:reserveAttrs(1)
		b:setAttrLink(0, a, 0)
		a:setCallback(function() error("node callback") end)
		b:setCallback(function(node) bRan = node == b end)
		a:setAttr(0, 4)
	)"), 0);
	testing::internal::CaptureStdout();
	rig.Frames(1);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("node callback"), std::string::npos) << out;
	EXPECT_EQ(TestLua::ErrorCount(), 1u);
	// bRan is true only if the callback was handed the same object that the script knows as b.
	EXPECT_TRUE(rig.Bool("bRan"));
	// The 4 reaches b through the link, so a's failed callback stops neither the copy nor b's own
	// update.
	ASSERT_EQ(rig.Run("assert(b:getAttr(0) == 4)"), 0);
}

TEST(ScriptTest, ThreadInfoDescribesTheFunctionForTheSlowUpdateLog) {
	LuaRig rig;
	// The coroutines are started on both sides of the switch. The text is taken while it is on and
	// stays readable after it is turned off.
	ASSERT_EQ(rig.Run(R"(
		local function worker()
			coroutine.yield()
		end
		plain = KOVACoroutine.new()
		plain:run(worker)
		KOVAActionMgr.setThreadInfoEnabled(true)
		described = KOVACoroutine.new()
		described:run(worker)
		native = KOVACoroutine.new()
		native:run(print, "")
		KOVAActionMgr.setThreadInfoEnabled(false)
	)"), 0);
	KOVACoroutine* plain = rig.Object<KOVACoroutine>("plain");
	KOVACoroutine* described = rig.Object<KOVACoroutine>("described");
	KOVACoroutine* native = rig.Object<KOVACoroutine>("native");
	ASSERT_TRUE(plain && described && native);
	EXPECT_EQ(plain->GetDescription(), "");
	const std::string& text = described->GetDescription();
	EXPECT_EQ(text.rfind("Lua:", 0), 0u) << text;
	EXPECT_EQ(text.substr(text.size() - 2), ":2") << text;
	// print is a C function, so it has no script line to show and gets the other prefix.
	EXPECT_EQ(native->GetDescription().rfind("C:", 0), 0u) << native->GetDescription();
}

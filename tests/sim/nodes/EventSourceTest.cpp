// EventSourceTest.cpp: listener tables of per-object and singleton event sources: storing,
// removing, ignoring values that are not functions, both call forms of a singleton's
// setListener, and stack balance when nothing is fetched.
#include <support/TestContext.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/lua/KOVALuaRuntime.h>
#include <sim/nodes/KOVAInstanceEventSource.h>
#include <sim/loop/KOVASim.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <cstring>

namespace {

/// A per-object source as timers and actions are.
class TestEventSource : public virtual KOVAInstanceEventSource {
public:
	KOVA_DECL_LUA_FACTORY(TestEventSource)
	TestEventSource() {
		RTTI_BEGIN(TestEventSource)
			RTTI_EXTEND(KOVAInstanceEventSource)
		RTTI_END
	}
	void FillMethodTable(KOVALuaState& state) override { KOVAInstanceEventSource::FillMethodTable(state); }
};

struct EventSourceTest : ContextTest {
	void SetUp() override {
		ContextTest::SetUp();
		KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<TestEventSource>>()->Publish();
	}
	/// Fetches and calls the listener of id with one number; whether one was called.
	bool Raise(KOVAEventSource& source, uint32_t id, double arg, bool withSelf) {
		KOVALuaStateGuard state = KOVALuaRuntime::Get().AcquireState();
		int top = state.Top();
		KOVAInstanceEventSource* instance = withSelf ? source.AsType<KOVAInstanceEventSource>() : nullptr;
		bool found = instance ? instance->FetchListenerWithSelf(id, state) : source.FetchListener(id, state);
		if (!found) {
			EXPECT_EQ(state.Top(), top) << "a failed fetch leaves the stack as it was";
			return false;
		}
		state.PushDouble(arg);
		state.ProtectedCall(withSelf ? 2 : 1, 0);
		return true;
	}
};

} // namespace

TEST_F(EventSourceTest, PerObjectListenersReceiveTheObjectAndCanBeReplacedOrRemoved) {
	Exec("src = TestEventSource.new()");
	TestEventSource* source = Object<TestEventSource>("src");
	ASSERT_NE(source, nullptr);

	EXPECT_FALSE(Raise(*source, 3, 1, true));  // no listener table yet

	Exec("src:setListener(3, function(self, x) got = (self == src) and x or -1 end)");
	EXPECT_TRUE(Raise(*source, 3, 7, true));
	EXPECT_EQ(Number("got"), 7);
	EXPECT_FALSE(Raise(*source, 4, 1, true));  // another id

	Exec("src:setListener(3, 42)");  // stored but never called
	EXPECT_FALSE(Raise(*source, 3, 8, true));
	Exec("src:setListener(3, function(self, x) got = x * 2 end)");
	EXPECT_TRUE(Raise(*source, 3, 8, true));
	EXPECT_EQ(Number("got"), 16);
	Exec("src:setListener(3, nil)");
	EXPECT_FALSE(Raise(*source, 3, 9, true));
	EXPECT_EQ(Number("got"), 16);

	// Two objects keep separate tables.
	Exec("other = TestEventSource.new() other:setListener(3, function() otherGot = true end)");
	EXPECT_FALSE(Raise(*source, 3, 1, true));
}

TEST_F(EventSourceTest, SingletonSetListenerTakesBothCallFormsForTheSameEntry) {
	KOVASim& sim = KOVASim::Get();
	EXPECT_FALSE(Raise(sim, KOVASim::EVENT_PAUSE, 1, false));  // table not made yet

	Exec("KOVASim.setListener(KOVASim.EVENT_PAUSE, function(x) form = 1 end)");
	EXPECT_TRUE(Raise(sim, KOVASim::EVENT_PAUSE, 1, false));
	EXPECT_EQ(Number("form"), 1);
	Exec("KOVASim:setListener(KOVASim.EVENT_PAUSE, function(x) form = 2 end)");  // replaces it
	EXPECT_TRUE(Raise(sim, KOVASim::EVENT_PAUSE, 1, false));
	EXPECT_EQ(Number("form"), 2);

	Exec("KOVASim.setListener(KOVASim.EVENT_PAUSE, {})");
	EXPECT_FALSE(Raise(sim, KOVASim::EVENT_PAUSE, 1, false));
	Exec("KOVASim.setListener(KOVASim.EVENT_PAUSE, function() form = 3 end) KOVASim.setListener(KOVASim.EVENT_PAUSE, nil)");
	EXPECT_FALSE(Raise(sim, KOVASim::EVENT_PAUSE, 1, false));
	EXPECT_EQ(Number("form"), 2);
	Exec("KOVASim.setListener('no id', function() end)");  // no number at 1 or 2: ignored
	EXPECT_EQ(TestLua::ErrorCount(), 0u);
}

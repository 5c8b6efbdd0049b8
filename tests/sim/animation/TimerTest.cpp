// TimerTest.cpp: timers in every play mode (times and event log per step), keyframe events
// at curve keys, setting the time and span, and the bounds that keep every tick finite
// (tiny, zero and infinite spans and steps, listeners that change the curve mid-walk).
#include "TimersRig.h"
#include <sim/animation/KOVAAnimCurve.h>
#include <sim/animation/KOVATimer.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct ModeCase {
	const char* mName;
	const char* mMode;
	float mStart, mEnd, mSpeed, mStep;
	std::vector<float> mTimes;       ///< getTime after each step
	std::vector<const char*> mLogs;  ///< events of each step
	uint32_t mTimesExecuted;         ///< at the end
	bool mDone;                      ///< isDone at the end
};

const ModeCase kModeCases[] = {
	{"normal", "NORMAL", 0, 1, 1, 0.25f, {0.25f, 0.5f, 0.75f, 1.0f}, {"", "", "", "end0 stop"}, 1, true},
	{"reverse", "REVERSE", 0, 1, 1, 0.25f, {0.75f, 0.5f, 0.25f, 0.0f}, {"", "", "", "end0 stop"}, 1, true},
	{"loop two wraps in one tick", "LOOP", 0, 1, 1, 2.5f, {0.5f},
	 {"end0 loop begin1 end1 loop begin2"}, 2, false},
	{"continue counts cycles", "CONTINUE", 0, 1, 1, 2.5f, {2.5f},
	 {"end0 loop begin1 end1 loop begin2"}, 2, false},
	{"loop reverse", "LOOP_REVERSE", 0, 1, 1, 0.75f, {0.25f, 0.5f}, {"", "end0 loop begin1"}, 1, false},
	{"continue reverse", "CONTINUE_REVERSE", 0, 1, 1, 0.75f, {0.25f, -0.5f}, {"", "end0 loop begin1"}, 1, false},
	{"ping-pong", "PING_PONG", 0, 1, 1, 0.75f, {0.75f, 0.5f, 0.25f},
	 {"", "end0 loop begin1", "end1 loop begin2"}, 2, false},
	// Landing exactly on the end reflects once and stays there until the next tick.
	{"ping-pong exactly on the end", "PING_PONG", 0, 1, 1, 0.5f, {0.5f, 1.0f, 0.5f, 0.0f},
	 {"", "end0 loop begin1", "", ""}, 1, false},
	{"span from 1 to 3 at speed 2", "NORMAL", 1, 3, 2, 0.25f, {1.5f, 2.0f, 2.5f, 3.0f}, {"", "", "", "end0 stop"}, 1, true},
	{"a step 0 changes nothing", "NORMAL", 0, 1, 1, 0.0f, {0.0f, 0.0f}, {"", ""}, 0, false},
};

} // namespace

TEST(TimerTest, ModesGiveTheTimesAndEventsOfEachStep) {
	for (const ModeCase& c : kModeCases) {
		SCOPED_TRACE(c.mName);
		TimersRig rig;
		char setup[256];
		snprintf(setup, sizeof(setup),
		         "t = watch(KOVATimer.new()) t:setSpan(%g, %g) t:setMode(KOVATimer.%s) t:setSpeed(%g) t:start()",
		         c.mStart, c.mEnd, c.mMode, c.mSpeed);
		rig.Exec(setup);
		EXPECT_EQ(rig.Log(), "begin0");
		rig.Step(c.mStep);  // the first update of a new action has step 0
		EXPECT_EQ(rig.Log(), "");
		for (size_t i = 0; i < c.mTimes.size(); ++i) {
			SCOPED_TRACE(i);
			rig.Step(c.mStep);
			EXPECT_NEAR(rig.Number("t:getTime()"), c.mTimes[i], 1e-6);
			EXPECT_EQ(rig.Log(), c.mLogs[i]);
		}
		EXPECT_EQ(rig.Number("t:getTimesExecuted()"), c.mTimesExecuted);
		EXPECT_EQ(rig.Bool("t:isDone()"), c.mDone);
	}
}

TEST(TimerTest, CycleAndDirectionFollowTheMode) {
	TimersRig rig;
	rig.Exec("t = KOVATimer.new() t:setMode(KOVATimer.CONTINUE) t:start()");
	KOVATimer* timer = rig.Object<KOVATimer>("t");
	rig.Step(1.0f);
	rig.Step(2.5f);
	EXPECT_FLOAT_EQ(timer->GetCycle(), 2.0f);
	EXPECT_FLOAT_EQ(timer->GetTime(), 2.5f);

	for (uint32_t mode = 0; mode <= 7; ++mode) {
		timer->SetMode(mode);
		bool reverse = mode == KOVATimer::REVERSE || mode == KOVATimer::CONTINUE_REVERSE || mode == KOVATimer::LOOP_REVERSE;
		EXPECT_EQ(timer->GetDirection(), reverse ? -1.0f : 1.0f) << mode;
	}

	// A NORMAL run ends with cycle 1, a REVERSE run with -1.
	rig.Exec("n = KOVATimer.new() n:start() r = KOVATimer.new() r:setMode(KOVATimer.REVERSE) r:start()");
	rig.Step(1.0f);
	rig.Step(1.0f);
	EXPECT_FLOAT_EQ(rig.Object<KOVATimer>("n")->GetCycle(), 1.0f);
	EXPECT_FLOAT_EQ(rig.Object<KOVATimer>("r")->GetCycle(), -1.0f);
}

TEST(TimerTest, SpanAndTimeSettings) {
	TimersRig rig;
	rig.Exec("t = KOVATimer.new()");
	KOVATimer* timer = rig.Object<KOVATimer>("t");
	rig.Exec("t:setSpan(3)");
	EXPECT_EQ(timer->GetSpanStart(), 0.0f);
	EXPECT_EQ(timer->GetSpanEnd(), 3.0f);
	rig.Exec("t:setSpan(1, 3)");
	EXPECT_EQ(timer->GetSpanStart(), 1.0f);
	EXPECT_EQ(timer->GetSpanEnd(), 3.0f);
	rig.Exec("t:setSpan(3, 1)");  // reversed bounds are swapped
	EXPECT_EQ(timer->GetSpanStart(), 1.0f);
	EXPECT_EQ(timer->GetSpanEnd(), 3.0f);
	rig.Exec("t:setSpan(2)");
	EXPECT_EQ(timer->GetSpanStart(), 0.0f);
	EXPECT_EQ(timer->GetSpanEnd(), 2.0f);

	struct SetTimeCase {
		uint32_t mMode;
		float mStart, mEnd, mTime;
		float mExpected, mCycle, mDirection;
	};
	const SetTimeCase cases[] = {
		{KOVATimer::NORMAL, 0, 1, 5.0f, 1.0f, 0, 1},
		{KOVATimer::NORMAL, 0, 1, -1.0f, 0.0f, 0, 1},
		{KOVATimer::REVERSE, 0, 1, 0.5f, 0.5f, 0, -1},
		{KOVATimer::LOOP, 0, 1, 1.7f, 0.7f, 0, 1},
		{KOVATimer::LOOP_REVERSE, 0, 1, -0.25f, 0.75f, 0, -1},
		{KOVATimer::CONTINUE, 0, 1, 2.5f, 0.5f, 2, 1},
		{KOVATimer::CONTINUE_REVERSE, 1, 3, -2.0f, 2.0f, -2, -1},
		{KOVATimer::PING_PONG, 0, 1, 1.7f, 0.7f, 0, -1},
		{KOVATimer::PING_PONG, 0, 1, 2.7f, 0.7f, 0, 1},
		// Negative counts have a parity too: -1 is odd, -2 even.
		{KOVATimer::PING_PONG, 0, 1, -0.3f, 0.7f, 0, -1},
		{KOVATimer::PING_PONG, 0, 1, -1.3f, 0.7f, 0, 1},
		// A zero span gives no NaN: the time is clamped to the (empty) span.
		{KOVATimer::LOOP, 2, 2, 7.0f, 2.0f, 0, 1},
		{KOVATimer::CONTINUE, 2, 2, -7.0f, 2.0f, 0, 1},
		{KOVATimer::PING_PONG, 2, 2, 7.0f, 2.0f, 0, 1},
		// An infinite time has no cycle to be placed in: clamped as well.
		{KOVATimer::LOOP, 0, 1, INFINITY, 1.0f, 0, 1},
	};
	for (const SetTimeCase& c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mMode << " time " << c.mTime);
		timer->SetMode(c.mMode);
		timer->SetSpan(c.mStart, c.mEnd);
		timer->SetTime(c.mTime);
		float time = timer->GetTime() - timer->GetCycle() * ((c.mMode == KOVATimer::CONTINUE || c.mMode == KOVATimer::CONTINUE_REVERSE) ? c.mEnd - c.mStart : 0.0f);
		EXPECT_NEAR(time, c.mExpected, 1e-6);
		EXPECT_EQ(timer->GetCycle(), c.mCycle);
		EXPECT_EQ(timer->GetDirection(), c.mDirection);
	}
	// Within 0.00001 of the folded time the given time is kept exactly.
	timer->SetMode(KOVATimer::LOOP);
	timer->SetSpan(0.1f, 0.7f);
	timer->SetTime(0.3f);
	EXPECT_EQ(timer->GetTime(), 0.3f);
	timer->SetSpan(0, 1);
	timer->SetTime(0.25f);
	timer->SetTime(NAN);  // ignored
	EXPECT_EQ(timer->GetTime(), 0.25f);
}

TEST(TimerTest, TimeIsAReadOnlyAttributeOthersCanLinkTo) {
	TimersRig rig;
	rig.Exec(R"(
		t = KOVATimer.new()
		t:setSpan(0, 10)
		n = KOVAScriptNode.new()
		n:reserveAttrs(1)
		n:setAttrLink(0, t, KOVATimer.ATTR_TIME)
		t:start()
	)");
	rig.Step(1.0f);
	rig.Step(1.0f);
	rig.Step(1.0f);
	EXPECT_FLOAT_EQ(rig.Number("n:getAttr(0)"), 2.0f);
	EXPECT_FLOAT_EQ(rig.Number("t:getAttr(KOVATimer.ATTR_TIME)"), 2.0f);
	rig.Exec("t:setAttr(KOVATimer.ATTR_TIME, 7)");
	EXPECT_FLOAT_EQ(rig.Number("t:getTime()"), 2.0f);
	KOVATimer* timer = rig.Object<KOVATimer>("t");
	EXPECT_EQ(timer->CheckAttribute(KOVATimer::AttrID(KOVATimer::ATTR_TIME)), KOVAAttrRecord::ATTR_READ);
	EXPECT_FALSE(timer->HasAttribute(KOVATimer::AttrID(1)));
}

TEST(TimerTest, ATickSchedulesTheTimerNodeOnlyForWhatIsLinkedToIt) {
	// A timer's own node update does nothing: without links from it a tick leaves it out of
	// the queue; once something is linked to its time, every tick schedules it and the
	// linked node sees each new time in the same step.
	TimersRig rig;
	rig.Exec(R"(
		t = KOVATimer.new()
		t:setSpan(0, 10)
		t:start()
	)");
	KOVATimer* timer = rig.Object<KOVATimer>("t");
	rig.Step(1.0f);  // the first update has step 0
	rig.mActions->RunPasses(1.0f);
	EXPECT_EQ(timer->GetUpdateState(), KOVANode::STATE_IDLE);
	EXPECT_EQ(rig.mNodes->GetHead(), nullptr);
	rig.mNodes->RunQueue();
	EXPECT_FLOAT_EQ(rig.Number("t:getTime()"), 1.0f);

	rig.Exec(R"(
		n = KOVAScriptNode.new()
		n:reserveAttrs(1)
		n:setAttrLink(0, t, KOVATimer.ATTR_TIME)
		updates = 0
		n:setCallback(function() updates = updates + 1 end)
	)");
	rig.mNodes->RunQueue();
	rig.Exec("updates = 0");
	for (int i = 2; i <= 4; ++i) {
		rig.mActions->RunPasses(1.0f);
		EXPECT_EQ(timer->GetUpdateState(), KOVANode::STATE_SCHEDULED);
		rig.mNodes->RunQueue();
		EXPECT_FLOAT_EQ(rig.Number("n:getAttr(0)"), (float)i);
	}
	EXPECT_EQ(rig.Number("updates"), 3.0);
	// The timer stopping at its end still hands the last time on.
	rig.Exec("t:setSpan(0, 4.5)");
	rig.Step(1.0f);
	EXPECT_FLOAT_EQ(rig.Number("n:getAttr(0)"), 4.5f);
	EXPECT_FALSE(timer->IsAttached());
}

TEST(TimerTest, TheTimerKnowsWhetherAnythingIsLinkedToItsTimeThroughEveryLinkChange) {
	// A tick asks a kept flag, not the node's links, whether to schedule the timer: the flag
	// must follow every way a link from the timer comes and goes. Random changes on two
	// timers and four nodes, the flag against the links after each one.
	TimersRig rig;
	std::vector<KOVATimer*> timers;
	for (int i = 0; i < 2; ++i) {
		timers.push_back(new KOVATimer());
		timers.back()->AddRef();
	}
	std::vector<FloatNode*> nodes;
	for (int i = 0; i < 4; ++i) {
		nodes.push_back(new FloatNode());
		nodes.back()->AddRef();
	}
	const uint32_t time = KOVATimer::AttrID(KOVATimer::ATTR_TIME);
	std::mt19937 random(7);
	auto pick = [&](uint32_t n) { return (uint32_t)(random() % n); };
	uint32_t flips = 0;
	bool was[2] = {false, false};
	for (int step = 0; step < 600; ++step) {
		FloatNode* node = nodes[pick(4)];
		KOVATimer* timer = timers[pick(2)];
		const uint32_t attr = FloatNode::Id(pick(2));
		switch (pick(8)) {
			case 0: node->LinkAttribute(attr, timer, time); break;
			case 1: node->LinkNode(timer); break;
			case 2:
			case 3: node->LinkAttribute(attr, nodes[pick(4)], FloatNode::Id(pick(4))); break;  // a new source
			case 4: node->DropInputLink(attr); break;
			case 5: node->DropNodeLink(timer); break;
			default: {
				// A linked node dies: its destructor unhooks its links from the timers.
				uint32_t i = pick(4);
				nodes[i]->DropRef();
				nodes[i] = new FloatNode();
				nodes[i]->AddRef();
				rig.mNodes->RunQueue();  // which may have held it
				break;
			}
		}
		for (int i = 0; i < 2; ++i) {
			SCOPED_TRACE("step " + std::to_string(step));
			ASSERT_EQ(timers[i]->IsTimeLinked(), timers[i]->GetPushLinks() != nullptr);
			flips += timers[i]->IsTimeLinked() != was[i];
			was[i] = timers[i]->IsTimeLinked();
		}
	}
	EXPECT_GT(flips, 20u) << "the sequence links and unlinks the timers often";
	for (FloatNode* node : nodes) node->DropRef();
	rig.mNodes->RunQueue();  // the queue's references to the nodes it holds
	for (KOVATimer* t : timers) {
		EXPECT_FALSE(t->IsTimeLinked());
		t->DropRef();
	}
}

//----------------------------------------------------------------//
// Keyframes

TEST(TimerTest, KeysArePassedOnceWithTheBoundaryKeyAtTheEnd) {
	struct KeyCase {
		const char* mName;
		const char* mMode;
		float mStep;
		std::vector<const char*> mLogs;
	};
	const KeyCase cases[] = {
		// A key where a tick starts belongs to that tick; the key at the end comes with it.
		{"normal", "NORMAL", 0.25f, {"key1", "", "key2", "key3 end0 stop"}},
		{"reverse", "REVERSE", 0.25f, {"key3", "", "key2", "key1 end0 stop"}},
		{"loop", "LOOP", 1.25f, {"key1 key2 key3 end0 loop begin1 key1", "key2 key3 end1 loop begin2 key1"}},
		{"loop reverse", "LOOP_REVERSE", 0.75f, {"key3 key2", "key1 end0 loop begin1 key3"}},
				// Reflections pass the keys from the boundary on, not those before it.
		{"ping-pong", "PING_PONG", 0.75f, {"key1 key2", "key3 end0 loop begin1", "key1 end1 loop begin2"}},
	};
	for (const KeyCase& c : cases) {
		SCOPED_TRACE(c.mName);
		TimersRig rig;
		rig.Exec(R"(
			curve = KOVAAnimCurve.new()
			curve:reserveKeys(3)
			curve:setKey(1, 0, 10)
			curve:setKey(2, 0.5, 20)
			curve:setKey(3, 1, 30)
			t = watch(KOVATimer.new())
			t:setCurve(curve)
			t:setMode(KOVATimer.)" + std::string(c.mMode) + ") t:start()");
		EXPECT_EQ(rig.Log(), "begin0");
		rig.Step(c.mStep);
		for (size_t i = 0; i < c.mLogs.size(); ++i) {
			SCOPED_TRACE(i);
			rig.Step(c.mStep);
			EXPECT_EQ(rig.Log(), c.mLogs[i]);
		}
	}
}

TEST(TimerTest, KeyframeListenerGetsIndexCountTimeAndValue) {
	TimersRig rig;
	rig.Exec(R"(
		curve = KOVAAnimCurve.new()
		curve:reserveKeys(2)
		curve:setKey(1, 0.25, 7)
		curve:setKey(2, 0.75, 9)
		t = KOVATimer.new()
		t:setMode(KOVATimer.LOOP)
		t:setCurve(curve)
		t:setListener(KOVATimer.EVENT_TIMER_KEYFRAME, function(timer, index, count, time, value)
			assert(timer == t)
			log[#log + 1] = string.format("%d/%d/%g/%g", index, count, time, value)
		end)
		t:start()
	)");
	rig.Step(0.5f);
	rig.Step(0.5f);
	rig.Step(0.5f);
	rig.Step(0.5f);
	EXPECT_EQ(rig.Log(), "1/0/0.25/7 2/0/0.75/9 1/1/0.25/7");
	// Replacing the curve with nil stops the events.
	rig.Exec("t:setCurve(nil)");
	rig.Step(1.0f);
	EXPECT_EQ(rig.Log(), "");
	// Something that is not a float curve is refused and leaves the curve alone.
	rig.Exec("t:setCurve(curve) t:setCurve(KOVAScriptNode.new())");
	EXPECT_EQ(rig.Object<KOVATimer>("t")->GetCurve(), rig.Object<KOVAAnimCurve>("curve"));
}

// A listener that drops, shrinks or collects the curve while the timer walks its keys: the
// walk never reads keys that are gone (the sanitizer build checks the reads).
TEST(TimerTest, KeyframeListenerChangingTheCurveEndsTheWalkSafely) {
	const char* changes[] = {
		"curve:reserveKeys(0)",
		"curve:reserveKeys(2)",
		"t:setCurve(nil) curve = nil collectgarbage() collectgarbage()",
		"local c = KOVAAnimCurve.new() c:reserveKeys(1) t:setCurve(c) curve = nil collectgarbage()",
	};
	for (const char* change : changes) {
		SCOPED_TRACE(change);
		TimersRig rig;
		rig.Exec(std::string(R"(
			curve = KOVAAnimCurve.new()
			curve:reserveKeys(50)
			for i = 1, 50 do curve:setKey(i, (i - 1) / 50, i) end
			t = KOVATimer.new()
			t:setCurve(curve)
			t:setMode(KOVATimer.LOOP)
			local seen = 0
			t:setListener(KOVATimer.EVENT_TIMER_KEYFRAME, function(timer, index)
				seen = seen + 1
				log[#log + 1] = "key" .. index
				if seen == 3 then )") + change + R"( end
			end)
			t:start()
		)");
		rig.Step(0.0f);
		rig.Step(0.99f);
		std::string log = rig.Log();
		EXPECT_EQ(log.substr(0, 14), "key1 key2 key3");
		EXPECT_LE(log.size(), 20u) << log;
		rig.Step(0.5f);
		EXPECT_EQ(TestLua::ErrorCount(), 0u);
	}
}

//----------------------------------------------------------------//
// Every tick ends

TEST(TimerTest, WrapLoopsEndForAnySpanOrStep) {
	struct BoundCase {
		const char* mName;
		const char* mMode;
		float mStart, mEnd, mSpeed;
	};
	const BoundCase cases[] = {
		{"loop, tiny span", "LOOP", 0, 1e-6f, 1},
		{"continue, tiny span", "CONTINUE", 0, 1e-6f, 1},
		{"loop reverse, tiny span", "LOOP_REVERSE", 0, 1e-6f, 1},
		{"continue reverse, tiny span", "CONTINUE_REVERSE", 0, 1e-6f, 1},
		{"ping-pong, tiny span", "PING_PONG", 0, 1e-6f, 1},
		{"loop, span below the time's resolution", "LOOP", 1e6f, 1e6f + 0.0625f, 1e9f},
		{"loop, infinite speed", "LOOP", 0, 1, INFINITY},
		{"loop reverse, infinite speed", "LOOP_REVERSE", 0, 1, INFINITY},
		{"ping-pong, infinite speed", "PING_PONG", 0, 1, INFINITY},
		{"loop, NaN speed", "LOOP", 0, 1, NAN},
		{"ping-pong, NaN speed", "PING_PONG", 0, 1, NAN},
		{"continue, infinite span", "CONTINUE", 0, INFINITY, 1},
	};
	for (const BoundCase& c : cases) {
		SCOPED_TRACE(c.mName);
		TimersRig rig;
		rig.Exec("ends = 0 t = KOVATimer.new() t:setMode(KOVATimer." + std::string(c.mMode) + ")"
		        " t:setListener(KOVATimer.EVENT_TIMER_END_SPAN, function() ends = ends + 1 end) t:start()");
		KOVATimer* timer = rig.Object<KOVATimer>("t");
		timer->SetSpan(c.mStart, c.mEnd);
		timer->SetSpeed(c.mSpeed);
		rig.Step(0.0f);
		rig.Step(1.0f);
		rig.Step(1.0f);
		EXPECT_LE(rig.Number("ends"), 2.0 * KOVATimer::MAX_WRAP_EVENTS_PER_TICK);
		if (std::isnan(c.mSpeed)) continue;
		if (timer->GetCycle() != 0.0f) {
			EXPECT_TRUE(std::isfinite(timer->GetTime()));  // CONTINUE: the cycles count in
		} else {
			EXPECT_GE(timer->GetTime(), c.mStart);
			EXPECT_LE(timer->GetTime(), c.mEnd);
		}
	}
}

TEST(TimerTest, WrapsBeyondTheEventBoundAreCounted) {
	TimersRig rig;
	rig.Exec(R"(
		ends = 0
		t = KOVATimer.new()
		t:setMode(KOVATimer.CONTINUE)
		t:setSpan(0, 0.001)
		t:setListener(KOVATimer.EVENT_TIMER_END_SPAN, function() ends = ends + 1 end)
		t:start()
	)");
	KOVATimer* timer = rig.Object<KOVATimer>("t");
	rig.Step(0.0f);
	rig.Step(10.25f);  // 10250 wraps
	EXPECT_EQ(rig.Number("ends"), (double)KOVATimer::MAX_WRAP_EVENTS_PER_TICK);
	EXPECT_NEAR(timer->GetCycle(), 10250.0f, 1.0f);
	EXPECT_NEAR(timer->GetTimesExecuted(), 10250u, 1u);
	EXPECT_NEAR(timer->GetTime(), 10.25f, 0.002f);
}

TEST(TimerTest, ZeroSpanStopsAtTheNextTick) {
	for (const char* mode : {"NORMAL", "LOOP", "PING_PONG", "CONTINUE_REVERSE"}) {
		SCOPED_TRACE(mode);
		TimersRig rig;
		rig.Exec("t = watch(KOVATimer.new()) t:setSpan(0) t:setMode(KOVATimer." + std::string(mode) + ") t:start()");
		rig.Step(0.0f);
		rig.Step(0.5f);
		EXPECT_FALSE(rig.Bool("t:isActive()"));
		EXPECT_EQ(rig.Log(), "begin0 stop");
		EXPECT_FALSE(std::isnan(rig.Number("t:getTime()")));
	}
}

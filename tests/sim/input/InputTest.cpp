// InputTest.cpp: the input queue through the host API: posting order, refused posts, each
// sensor's payload and callback, the drain's handling of stale records, posting from a
// callback, and two threads posting while the main thread drains.
#include "InputFixture.h"
#include <support/OutputCapture.h>
#include <sim/input/KOVAInputDevice.h>
#include <sim/input/KOVAKeyboardSensor.h>
#include <atomic>
#include <thread>

TEST_F(InputFixture, PostsArriveInOrderInTheNextDrainOnly) {
	Exec("device.touch:setCallback(record('touch')) device.compass:setCallback(record('compass'))");
	AKUPostTouchEvent(0, 3, 7, true, 10, 20);
	AKUPostTouchEvent(0, 3, 7, true, 11, 21);
	AKUPostCompassEvent(0, 0, 90);
	EXPECT_EQ(TakeLog(), "");  // nothing is delivered before the drain
	Drain();
	EXPECT_EQ(TakeLog(), "touch 0 0 10 20 1 | touch 1 0 11 21 1 | compass 90");
	EXPECT_EQ(mInput->GetQueuedBytes(), 0u);
	Drain();
	EXPECT_EQ(TakeLog(), "");  // once each
}

TEST_F(InputFixture, RefusedPostsAreDroppedNotDelayed) {
	Exec("for _, s in ipairs({ 'compass', 'level', 'location', 'touch' }) do device[s]:setCallback(record(s)) end");
	const struct { const char* what; void (*post)(); } cases[] = {
		{"touch to the location sensor", [] { AKUPostTouchEvent(0, 2, 1, true, 1, 2); }},
		{"touch cancel to the compass", [] { AKUPostTouchCancel(0, 0); }},
		{"compass to the touch sensor", [] { AKUPostCompassEvent(0, 3, 1); }},
		{"level to the location sensor", [] { AKUPostLevelEvent(0, 2, 1, 2, 3); }},
		{"location to the level sensor", [] { AKUPostLocationEvent(0, 1, 1, 2, 3, 4, 5, 6); }},
		{"device past the count", [] { AKUPostCompassEvent(5, 0, 1); }},
		{"sensor past the count", [] { AKUPostTouchEvent(0, 9, 1, true, 1, 2); }},
		{"empty sensor slot", [] { AKUPostTouchEvent(1, 6, 1, true, 1, 2); }},
		{"unknown type code made no sensor", [] { AKUPostTouchEvent(1, 7, 1, true, 1, 2); }},
	};
	for (const auto& c : cases) {
		c.post();
		EXPECT_EQ(mInput->GetQueuedBytes(), 0u) << c.what;
	}

	mInput->SetInputEnabled(false);
	AKUPostCompassEvent(0, 0, 45);
	AKUPostTouchEvent(0, 3, 1, true, 1, 2);
	EXPECT_EQ(mInput->GetQueuedBytes(), 0u);
	mInput->SetInputEnabled(true);
	Drain();
	EXPECT_EQ(TakeLog(), "");  // lost while disabled, not delivered later
	AKUPostCompassEvent(0, 0, 45);
	Drain();
	EXPECT_EQ(TakeLog(), "compass 45");
}

TEST_F(InputFixture, HostApiSensorsReportAndKeepTheirPayloads) {
	Exec("device.level:setCallback(record('level')) device.location:setCallback(record('location'))");
	AKUPostLevelEvent(0, 1, 0.5f, -1.0f, 9.75f);
	AKUPostLocationEvent(0, 2, 13.5, 52.25, 34.0, 5.0f, 8.0f, 1.5f);
	Drain();
	// The location callback and getLocation give the horizontal accuracy third, altitude fourth.
	EXPECT_EQ(TakeLog(), "level 0.5 -1 9.75 | location 13.5 52.25 5 34 8 1.5");
	EXPECT_EQ(Results("device.level:getLevel()"), "0.5 -1 9.75");
	EXPECT_EQ(Results("device.location:getLocation()"), "13.5 52.25 5 34 8 1.5");
	Drain();
	EXPECT_EQ(Results("device.level:getLevel()"), "0.5 -1 9.75");  // state outlives the frame
	AKUPostCompassEvent(0, 0, 270.5f);
	Drain();
	EXPECT_EQ(Results("device.compass:getHeading()"), "270.5");
}

TEST_F(InputFixture, OtherSensorsReadTheirPayloads) {
	Exec("for _, s in ipairs({ 'button', 'joystick', 'keyboard', 'pointer', 'wheel', 'os' }) do "
	    "extras[s]:setCallback(record(s)) end");

	// A press and a release in one frame leave both marks set, and the button up.
	PostRaw(1, 0, KOVASensor::BUTTON, (uint8_t)1);
	PostRaw(1, 0, KOVASensor::BUTTON, (uint8_t)0);
	PostRaw(1, 1, KOVASensor::JOYSTICK, 0.25f, -0.5f);
	PostRaw(1, 3, KOVASensor::POINTER, (int32_t)-3, (int32_t)40);
	PostRaw(1, 4, KOVASensor::WHEEL, 1.0f);
	PostRaw(1, 4, KOVASensor::WHEEL, 2.0f);
	PostRaw(1, 5, KOVASensor::OS, (uint32_t)4);
	Drain();
	EXPECT_EQ(TakeLog(), "button true | button false | joystick 0.25 -0.5 | pointer -3 40 | wheel 1 | wheel 2 | os 4");
	EXPECT_EQ(Results("extras.button:down(), extras.button:up(), extras.button:isDown(), extras.button:isUp()"),
	          "true true false true");
	EXPECT_EQ(Results("extras.joystick:getVector()"), "0.25 -0.5");
	EXPECT_EQ(Results("extras.pointer:getLoc()"), "-3 40");
	EXPECT_EQ(Results("extras.wheel:getDelta(), extras.wheel:getValue()"), "2 3");

	PostRaw(1, 0, KOVASensor::BUTTON, (uint8_t)1);
	Drain();
	EXPECT_EQ(Results("extras.button:down(), extras.button:up(), extras.button:isDown()"), "true false true");
	Drain();  // no events: the per-frame marks and the wheel's delta are cleared
	EXPECT_EQ(Results("extras.button:down(), extras.button:isDown(), extras.wheel:getDelta(), extras.wheel:getValue()"),
	          "false true 0 3");
	TakeLog();
}

TEST_F(InputFixture, KeyboardMarksKeysAndIgnoresCodesPastItsTable) {
	Exec("extras.keyboard:setCallback(record('key'))");
	PostRaw(1, 2, KOVASensor::KEYBOARD, (uint32_t)'a', (uint8_t)1);
	PostRaw(1, 2, KOVASensor::KEYBOARD, (uint32_t)KOVAKeyboardSensor::SHIFT, (uint8_t)1);
	PostRaw(1, 2, KOVASensor::KEYBOARD, (uint32_t)'a', (uint8_t)0);
	// Past the 259-entry table: read and dropped, no callback, and the queue stays framed.
	PostRaw(1, 2, KOVASensor::KEYBOARD, (uint32_t)KOVAKeyboardSensor::TOTAL_KEYS, (uint8_t)1);
	PostRaw(1, 2, KOVASensor::KEYBOARD, (uint32_t)0xFFFFFFFF, (uint8_t)1);
	PostRaw(1, 2, KOVASensor::KEYBOARD, (uint32_t)'b', (uint8_t)1);
	Drain();
	EXPECT_EQ(TakeLog(), "key 97 true | key 256 true | key 97 false | key 98 true");

	auto* keyboard = static_cast<KOVAKeyboardSensor*>(mInput->GetDevice(1)->GetSensor(2));
	EXPECT_EQ(keyboard->GetChangedCount(), 3u);  // 'a' is listed once although it changed twice
	EXPECT_EQ(Results("extras.keyboard:keyDown('ab')"), "true true");
	EXPECT_EQ(Results("extras.keyboard:keyUp('ab')"), "true false");
	EXPECT_EQ(Results("extras.keyboard:keyIsDown('abc')"), "false true false");
	EXPECT_EQ(Results("extras.keyboard:keyIsUp(97)"), "true");
	EXPECT_EQ(Results("extras.keyboard:keyIsDown(KOVAKeyboardSensor.SHIFT)"), "true");
	EXPECT_EQ(Results("extras.keyboard:keyIsDown(259), extras.keyboard:keyIsUp(-1)"), "false false");
	EXPECT_EQ(Results("extras.keyboard:keyDown({})"), "");
	EXPECT_EQ(Results("extras.keyboard:keyDown(string.rep('a', 100000))"), "");  // beyond the Lua stack
	Drain();
	EXPECT_EQ(keyboard->GetChangedCount(), 0u);
	EXPECT_EQ(Results("extras.keyboard:keyDown('ab')"), "false false");
	EXPECT_EQ(Results("extras.keyboard:keyIsDown('b')"), "true");
}

// The key queries once returned nothing, silently, for no key or a value of another kind:
// each now logs the parameter-type message for position 2 (and still returns nothing).
TEST_F(InputFixture, KeyQueriesReportAMissingOrWrongKey) {
	const struct { const char* call; const char* got; } cases[] = {
		{"extras.keyboard:keyIsDown()", "'nil'"},
		{"extras.keyboard:keyIsUp(true)", "'boolean'"},
		{"extras.keyboard:keyDown({})", "'table'"},
		{"extras.keyboard:keyUp(nil)", "'nil'"},
	};
	for (const auto& c : cases) {
		OutputCapture capture;
		std::string results = Results(c.call);
		std::string log = capture.Take();
		EXPECT_EQ(results, "") << c.call;
		EXPECT_NE(log.find(std::string("Param type mismatch at position 2: expected a 'number or string' but got a ") + c.got),
		          std::string::npos)
		    << c.call << ": " << log;
	}
	// The accepted kinds log nothing.
	OutputCapture capture;
	EXPECT_EQ(Results("extras.keyboard:keyIsDown(97), extras.keyboard:keyIsUp('a')"), "false true");
	EXPECT_EQ(capture.Take(), "");
}

// The drain must not trust a record whose sensor was redefined or removed after the post:
// its payload length is unknown, so it and the rest of the queue are dropped.
TEST_F(InputFixture, DrainDropsRecordsForSensorsThatChanged) {
	Exec("device.compass:setCallback(record('compass'))");
	AKUPostTouchEvent(0, 3, 1, true, 1, 2);
	AKUPostCompassEvent(0, 0, 10);
	AKUAddCompassSensor(0, 3, "touch");  // slot 3 now reads a compass payload
	Drain();
	EXPECT_EQ(TakeLog(), "");
	EXPECT_EQ(mInput->GetQueuedBytes(), 0u);
	AKUPostCompassEvent(0, 0, 20);
	Drain();
	EXPECT_EQ(TakeLog(), "compass 20");  // the queue works again

	AKUPostCompassEvent(0, 0, 30);
	AKUAllocInputDevices(1);  // every device gone
	Drain();
	EXPECT_EQ(mInput->GetQueuedBytes(), 0u);
	EXPECT_EQ(TakeLog(), "");
}

// A post from inside a sensor callback happens while the drain holds the input lock: it is
// queued for the next drain instead of waiting on the lock (which would never come free).
TEST_F(InputFixture, PostFromInsideACallbackWaitsForTheNextDrain) {
	lua_State* L = AKUGetMainLuaState();
	lua_pushcfunction(L, [](lua_State* L) -> int {
		AKUPostCompassEvent(0, 0, (float)lua_tonumber(L, 1));
		return 0;
	});
	lua_setglobal(L, "postCompass");
	Exec("device.compass:setCallback(function(h) record('compass')(h) if h < 3 then postCompass(h + 1) end end)");
	AKUPostCompassEvent(0, 0, 1);
	Drain();
	EXPECT_EQ(TakeLog(), "compass 1");
	Drain();
	EXPECT_EQ(TakeLog(), "compass 2");
	Drain();
	EXPECT_EQ(TakeLog(), "compass 3");
	Drain();
	EXPECT_EQ(TakeLog(), "");
}

TEST_F(InputFixture, DiscardEmptiesTheQueueWithoutCallbacks) {
	Exec("device.compass:setCallback(record('compass'))");
	AKUPostCompassEvent(0, 0, 1);
	mInput->DiscardEvents();
	EXPECT_EQ(mInput->GetQueuedBytes(), 0u);
	Drain();
	EXPECT_EQ(TakeLog(), "");
}

// Two threads post level and compass events while the main thread drains. Every record must
// arrive whole (y and z derive from x) and each thread's records in its own order.
TEST_F(InputFixture, TwoThreadsPostWhileTheMainThreadDrains) {
	Exec("seen = { [0] = -1, [1] = -1 } count = 0 bad = 0 "
	    "device.level:setCallback(function(x, y, z) "
	    "  local t = math.floor(x / 100000) local n = x % 100000 "
	    "  if y ~= n * 2 or z ~= -n or n <= seen[t] then bad = bad + 1 end "
	    "  seen[t] = n count = count + 1 end) "
	    "device.compass:setCallback(function(h) count = count + 1 end)");
	const int kPerThread = 3000;
	std::atomic<int> running{2};
	auto poster = [&](int thread) {
		for (int n = 0; n < kPerThread; ++n) {
			AKUPostLevelEvent(0, 1, (float)(thread * 100000 + n), (float)(n * 2), (float)-n);
			if (n % 7 == 0) AKUPostCompassEvent(0, 0, (float)n);
		}
		--running;
	};
	std::thread a(poster, 0), b(poster, 1);
	while (running > 0) Drain();
	a.join();
	b.join();
	Drain();
	int compass = 2 * ((kPerThread + 6) / 7);
	EXPECT_EQ(Eval("bad"), "0");
	EXPECT_EQ(Eval("count"), std::to_string(2 * kPerThread + compass));
	EXPECT_EQ(Eval("seen[0] .. ' ' .. seen[1]"), std::to_string(kPerThread - 1) + " " + std::to_string(kPerThread - 1));
}

// TouchSensorTest.cpp: the touch sensor's 16 slots, down/move/up/cancel classification,
// the active order, tap counting and expiry; and the desktop host's mouse-to-touch mapping.
#include "InputFixture.h"
#include <host/input/KovaTouchInput.h>
#include <sim/input/KOVAInputDevice.h>
#include <sim/input/KOVATouchSensor.h>
#include <vector>

namespace {

struct TouchTest : InputFixture {
	void SetUp() override {
		InputFixture::SetUp();
		Exec("touch = device.touch touch:setCallback(record('t'))");
	}
	void Down(int id, float x, float y) { AKUPostTouchEvent(0, 3, id, true, x, y); }
	void Up(int id, float x, float y) { AKUPostTouchEvent(0, 3, id, false, x, y); }
	void Advance(double seconds) { mClock.mNow += seconds; }
	KOVATouchSensor* Sensor() { return static_cast<KOVATouchSensor*>(mInput->GetDevice(0)->GetSensor(3)); }
};

} // namespace

TEST_F(TouchTest, DownMoveUpInOneFrameKeepTheirSlotUntilTheNextDrain) {
	Down(5, 10, 20);
	Down(5, 12, 22);
	Up(5, 12, 22);
	Drain();
	EXPECT_EQ(TakeLog(), "t 0 0 10 20 1 | t 1 0 12 22 1 | t 2 0 12 22 1");
	// The lifted touch still heads the active order in its frame: up is true, down is not.
	EXPECT_EQ(Results("touch:up(), touch:down(), touch:isDown(), touch:hasTouches()"), "true false false true");
	EXPECT_EQ(Results("touch:getActiveTouches()"), "0");
	Drain();
	EXPECT_EQ(Results("touch:hasTouches(), touch:getActiveTouches()"), "false");
	for (const char* call : {"touch:down()", "touch:up()", "touch:isDown()"}) {
		EXPECT_EQ(Results(call), "") << call;  // no active touch: the default slot is 16
	}
	EXPECT_EQ(Results("touch:getTouch(0)"), "12 22 1");
	EXPECT_EQ(Results("touch:getTouch(16)"), "");
	EXPECT_EQ(Results("touch:down(15), touch:isDown(15)"), "false false");
}

TEST_F(TouchTest, FingersKeepDownOrderAndFreedSlotsAreReused) {
	Down(100, 0, 0);
	Down(200, 300, 300);
	Drain();
	EXPECT_EQ(Results("touch:getActiveTouches()"), "0 1");
	EXPECT_EQ(Results("touch:down(), touch:isDown(1), touch:down(1)"), "true true true");
	Drain();
	EXPECT_EQ(Results("touch:down(), touch:isDown()"), "false true");  // went-down lasts one frame
	Up(100, 0, 0);
	Up(999, 5, 5);  // not active: ignored
	Drain();
	EXPECT_EQ(Results("touch:getActiveTouches()"), "0 1");
	Drain();
	EXPECT_EQ(Results("touch:getActiveTouches()"), "1");
	Down(300, 600, 600);
	Drain();
	EXPECT_EQ(Results("touch:getActiveTouches()"), "1 0");  // the newest finger takes slot 0
	TakeLog();
	Down(200, 301, 302);  // a move of the second finger
	Drain();
	EXPECT_EQ(TakeLog(), "t 1 1 301 302 1");
}

TEST_F(TouchTest, SeventeenthTouchIsIgnored) {
	for (int i = 1; i <= 17; ++i) Down(i, (float)(i * 100), 0);
	Drain();
	EXPECT_EQ(Sensor()->GetActiveCount(), 16u);
	EXPECT_EQ(Results("select('#', touch:getActiveTouches())"), "16");
	EXPECT_EQ(Eval("#log"), "16");
	EXPECT_EQ(Eval("log[16]"), "t 0 15 1600 0 1");
}

TEST_F(TouchTest, CancelClearsEveryTouchAndReportsOnlyWhenAccepted) {
	Down(1, 10, 10);
	Down(2, 200, 200);
	Drain();
	TakeLog();
	AKUPostTouchCancel(0, 3);
	Drain();
	EXPECT_EQ(TakeLog(), "");
	EXPECT_EQ(Results("touch:hasTouches()"), "false");
	EXPECT_EQ(Sensor()->GetTapHistoryCount(), 0u);

	Exec("touch:setAcceptCancel(true)");
	Down(1, 10, 10);
	AKUPostTouchCancel(0, 3);
	Down(3, 50, 50);  // after the cancel the slots start again from 0
	Drain();
	EXPECT_EQ(TakeLog(), "t 0 0 10 10 1 | t 3 | t 0 0 50 50 1");
}

// Taps: a down near where an earlier touch was last seen, within the tap time of that
// touch's last down or move, counts one more than that touch did.
TEST_F(TouchTest, TapCountsRiseWithinTimeAndMarginAndExpire) {
	const struct {
		const char* what;
		float x, y;        // where the second touch goes down
		double wait;       // seconds after the first touch's last down before the second down
		const char* taps;  // the second touch's tap count
	} cases[] = {
		{"same place, soon", 10, 10, 0.25, "2"},
		{"within the margin", 59, -39, 0.25, "2"},
		{"at the margin", 60, 10, 0.25, "1"},
		{"too late", 10, 10, 0.75, "1"},
	};
	for (const auto& c : cases) {
		Exec("touch:setCallback(nil)");
		AKUPostTouchCancel(0, 3);  // fresh history
		Drain();
		Exec("touch:setCallback(record('t'))");
		Down(1, 10, 10);
		Advance(0.125);
		Up(1, 10, 10);
		Drain();
		Advance(c.wait - 0.125);
		Down(2, c.x, c.y);
		Drain();
		std::string log = TakeLog();
		EXPECT_EQ(log.substr(log.rfind(' ') + 1), c.taps) << c.what << ": " << log;
		Up(2, c.x, c.y);
		Drain();
		Advance(5);
		Drain();
		Drain();
		TakeLog();
	}
}

TEST_F(TouchTest, ConsecutiveTapsCountUpAndTheHistoryExpires) {
	for (int tap = 1; tap <= 3; ++tap) {
		Down(tap, 20, 20);
		Drain();
		Advance(0.25);
		Up(tap, 20, 20);
		Drain();
		Advance(0.25);
		EXPECT_EQ(Eval("log[#log]"), "t 2 0 20 20 " + std::to_string(tap));
	}
	// Each drain forgets taps older than the tap time: only the last touch is still recent.
	EXPECT_EQ(Sensor()->GetTapHistoryCount(), 1u);
	Advance(0.5);
	Drain();
	EXPECT_EQ(Sensor()->GetTapHistoryCount(), 0u);
	Down(9, 20, 20);
	Drain();
	EXPECT_EQ(Eval("log[#log]"), "t 0 0 20 20 1");

	// Settings from Lua: a longer tap time keeps the next tap counting.
	Exec("touch:setTapTime(10) touch:setTapMargin(5)");
	Up(9, 20, 20);
	Drain();
	Advance(3);
	Down(10, 24, 24);
	Drain();
	EXPECT_EQ(Eval("log[#log]"), "t 0 0 24 24 2");
}

TEST_F(TouchTest, CallbackErrorIsReportedAndTheDrainGoesOn) {
	Exec("touch:setCallback(function(kind, slot) if kind == 0 and slot == 0 then error('boom') end "
	    "record('t')(kind, slot) end)");
	uint32_t errors = AKUGetScriptErrorCount();
	testing::internal::CaptureStdout();
	Down(1, 0, 0);
	Down(2, 100, 100);
	Drain();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("boom"), std::string::npos);
	EXPECT_EQ(AKUGetScriptErrorCount(), errors + 1);
	EXPECT_EQ(TakeLog(), "t 0 1");
}

//----------------------------------------------------------------//
// The desktop host's mouse

namespace {

struct Posted { int id; bool down; float x, y; };
std::vector<Posted> sPosted;
void CapturePost(uint8_t device, uint8_t sensor, int id, bool down, float x, float y) {
	EXPECT_EQ(device, KovaTouchInput::TOUCH_DEVICE);
	EXPECT_EQ(sensor, KovaTouchInput::TOUCH_SENSOR);
	sPosted.push_back({id, down, x, y});
}

SDL_Event Button(bool down, uint8_t button, int x, int y, uint32_t which = 0) {
	SDL_Event e;
	memset(&e, 0, sizeof(e));
	e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	e.button.button = button;
	e.button.which = which;
	e.button.x = x;
	e.button.y = y;
	return e;
}

SDL_Event Motion(int x, int y, uint32_t which = 0) {
	SDL_Event e;
	memset(&e, 0, sizeof(e));
	e.type = SDL_MOUSEMOTION;
	e.motion.which = which;
	e.motion.x = x;
	e.motion.y = y;
	return e;
}

} // namespace

TEST(KovaTouchInputTest, LeftButtonAndDragBecomeOneTouchWithASmallNonZeroId) {
	sPosted.clear();
	KovaTouchInput input(CapturePost);
	const SDL_Event events[] = {
		Motion(1, 1),                               // no button: nothing
		Button(false, SDL_BUTTON_LEFT, 1, 1),       // release without press: nothing
		Button(true, SDL_BUTTON_RIGHT, 1, 1),       // other buttons: nothing
		Button(true, SDL_BUTTON_LEFT, 5, 6, SDL_TOUCH_MOUSEID),  // synthesised from a finger
		Button(true, SDL_BUTTON_LEFT, 5, 6),
		Motion(7, 8),
		Motion(9, 10, SDL_TOUCH_MOUSEID),
		Button(false, SDL_BUTTON_LEFT, 9, 9),
		Motion(11, 11),
	};
	for (const SDL_Event& e : events) input.HandleEvent(e);
	ASSERT_EQ(sPosted.size(), 3u);
	const Posted expected[] = {{1, true, 5, 6}, {1, true, 7, 8}, {1, false, 9, 9}};
	for (size_t i = 0; i < 3; ++i) {
		EXPECT_EQ(sPosted[i].id, KovaTouchInput::MOUSE_TOUCH_ID);
		EXPECT_NE(sPosted[i].id, 0);
		EXPECT_EQ(sPosted[i].down, expected[i].down) << i;
		EXPECT_FLOAT_EQ(sPosted[i].x, expected[i].x);
		EXPECT_FLOAT_EQ(sPosted[i].y, expected[i].y);
	}
	EXPECT_FALSE(input.IsMouseDown());
}

TEST_F(TouchTest, MouseClickAndDragReachTheTouchSensor) {
	KovaTouchInput input;
	input.HandleEvent(Button(true, SDL_BUTTON_LEFT, 5, 6));
	input.HandleEvent(Motion(7, 8));
	Drain();
	EXPECT_EQ(TakeLog(), "t 0 0 5 6 1 | t 1 0 7 8 1");
	EXPECT_EQ(Results("touch:isDown()"), "true");
	input.HandleEvent(Button(false, SDL_BUTTON_LEFT, 7, 8));
	Drain();
	EXPECT_EQ(TakeLog(), "t 2 0 7 8 1");
	// A second click at the same place soon after is a double tap.
	Advance(0.25);
	input.HandleEvent(Button(true, SDL_BUTTON_LEFT, 7, 8));
	Drain();
	EXPECT_EQ(TakeLog(), "t 0 0 7 8 2");
}

// InputRouterTest.cpp: who gets each kind of event while the text field or an alert is up; the
// game's held keys, buttons and touches released when an overlay takes them, as losing the
// focus does; no key-up reaches the game for a key it never heard go down; the mouse's pointer,
// buttons and wheel; the named keys' codes.
#include <host/input/KovaInputRouter.h>
#include <host/input/KovaKeyInput.h>
#include <host/input/KovaMouseInput.h>
#include <host/input/KovaTouchInput.h>
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// What the game's sensors were sent, in order: "key 97 down", "touch 1 up", "cancel".
std::vector<std::string> gPosts;

void PostKey(uint8_t, uint8_t, uint32_t key, bool down) {
	gPosts.push_back("key " + std::to_string(key) + (down ? " down" : " up"));
}
void PostTouch(uint8_t, uint8_t, int id, bool down, float, float) {
	gPosts.push_back("touch " + std::to_string(id) + (down ? " down" : " up"));
}
void PostCancel(uint8_t, uint8_t) { gPosts.push_back("cancel"); }
void PostPointer(uint8_t device, uint8_t sensor, int32_t x, int32_t y) {
	EXPECT_EQ(device, KovaMouseInput::MOUSE_DEVICE);
	EXPECT_EQ(sensor, KovaMouseInput::POINTER_SENSOR);
	gPosts.push_back("pointer " + std::to_string(x) + "," + std::to_string(y));
}
void PostButton(uint8_t, uint8_t sensor, bool down) {
	const char* name = sensor == KovaMouseInput::LEFT_SENSOR    ? "left"
	                   : sensor == KovaMouseInput::RIGHT_SENSOR ? "right"
	                   : sensor == KovaMouseInput::MIDDLE_SENSOR ? "middle"
	                                                             : "?";
	gPosts.push_back(std::string(name) + (down ? " down" : " up"));
}
void PostWheel(uint8_t, uint8_t sensor, float delta) {
	EXPECT_EQ(sensor, KovaMouseInput::WHEEL_SENSOR);
	char text[32];
	snprintf(text, sizeof(text), "wheel %g", delta);
	gPosts.push_back(text);
}

SDL_Event Event(Uint32 type) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = type;
	return event;
}
SDL_Event Key(SDL_Keycode key, bool down) {
	SDL_Event event = Event(down ? SDL_KEYDOWN : SDL_KEYUP);
	event.key.keysym.sym = key;
	return event;
}
SDL_Event Mouse(bool down, Uint8 button = SDL_BUTTON_LEFT, int x = 10, int y = 20) {
	SDL_Event event = Event(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
	event.button.button = button;
	event.button.x = x;
	event.button.y = y;
	return event;
}
SDL_Event Motion(int x, int y) {
	SDL_Event event = Event(SDL_MOUSEMOTION);
	event.motion.x = x;
	event.motion.y = y;
	return event;
}
SDL_Event Wheel(int y, float precise = 0.0f) {
	SDL_Event event = Event(SDL_MOUSEWHEEL);
	event.wheel.y = y;
	event.wheel.preciseY = precise;
	return event;
}
SDL_Event Window(Uint8 what) {
	SDL_Event event = Event(SDL_WINDOWEVENT);
	event.window.event = what;
	return event;
}
SDL_Event Text(const char* text) {
	SDL_Event event = Event(SDL_TEXTINPUT);
	strcpy(event.text.text, text);
	return event;
}

// A router over recording sensors, with a field and an alert the test puts up and down. The
// alert closes on return, as the host's does.
struct InputRouterTest : ::testing::Test {
	KovaTouchInput mTouch{PostTouch, PostCancel};
	KovaMouseInput mMouse{PostPointer, PostButton, PostWheel};
	KovaKeyInput mKeys{PostKey};
	KovaInputRouter mRouter{mTouch, mMouse, mKeys};
	bool mFieldUp = false;
	bool mAlertUp = false;
	std::vector<std::string> mField, mAlert;

	void SetUp() override {
		gPosts.clear();
		mTouch.SetWindowSize(100, 100);
		mRouter.SetField({[this] { return mFieldUp; },
		                  [this](const SDL_Event& event) {
			                  mField.push_back(std::to_string(event.type));
			                  return true;
		                  }});
		mRouter.SetAlert({[this] { return mAlertUp; },
		                  [this](const SDL_Event& event) {
			                  mAlert.push_back(std::to_string(event.type));
			                  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN) mAlertUp = false;
			                  return true;
		                  }});
	}
	std::string Posts() {
		std::string all;
		for (const std::string& post : gPosts) all += (all.empty() ? "" : " | ") + post;
		gPosts.clear();
		return all;
	}
};

} // namespace

// Every kind of event in each state: the owner the router names is the one that hears of it.
// A key-up the game never heard go down is nobody's.
TEST_F(InputRouterTest, EachKindOfEventGoesToItsOwner) {
	SDL_Event wheel = Wheel(1), finger = Event(SDL_FINGERDOWN), edit = Event(SDL_TEXTEDITING);
	SDL_Event motion = Motion(3, 4), keymap = Event(SDL_KEYMAPCHANGED);
	using R = KovaInputRouter;
	struct Row {
		const char* what;
		SDL_Event event;
		R::Owner none, field, alert, both;  // owner with nothing up, the field, an alert, both
	};
	const Row rows[] = {
		{"key down", Key(SDLK_a, true), R::GAME, R::FIELD, R::ALERT, R::ALERT},
		{"key up", Key(SDLK_a, false), R::NOBODY, R::FIELD, R::ALERT, R::ALERT},
		{"text", Text("a"), R::NOBODY, R::FIELD, R::ALERT, R::ALERT},
		{"text editing", edit, R::NOBODY, R::FIELD, R::ALERT, R::ALERT},
		{"mouse button", Mouse(true), R::GAME, R::GAME, R::ALERT, R::ALERT},
		{"mouse motion", motion, R::GAME, R::GAME, R::ALERT, R::ALERT},
		{"mouse wheel", wheel, R::GAME, R::GAME, R::ALERT, R::ALERT},
		{"finger", finger, R::GAME, R::GAME, R::ALERT, R::ALERT},
		{"focus", Window(SDL_WINDOWEVENT_FOCUS_GAINED), R::APPLICATION, R::APPLICATION, R::APPLICATION, R::APPLICATION},
		{"window", Window(SDL_WINDOWEVENT_RESIZED), R::APPLICATION, R::APPLICATION, R::APPLICATION, R::APPLICATION},
		{"quit", Event(SDL_QUIT), R::APPLICATION, R::APPLICATION, R::APPLICATION, R::APPLICATION},
		{"keymap", keymap, R::NOBODY, R::NOBODY, R::NOBODY, R::NOBODY},
	};
	for (const Row& row : rows) {
		const R::Owner owners[] = {row.none, row.field, row.alert, row.both};
		for (int state = 0; state < 4; ++state) {
			mFieldUp = state == 1 || state == 3;
			mAlertUp = state >= 2;
			mField.clear();
			mAlert.clear();
			KovaInputRouter::Owner owner = mRouter.Dispatch(row.event);
			std::string where = std::string(row.what) + " with field " + (mFieldUp ? "up" : "down") + ", alert " +
			                    (mAlertUp ? "up" : "down");
			EXPECT_EQ(KovaInputRouter::OwnerName(owner), std::string(KovaInputRouter::OwnerName(owners[state]))) << where;
			EXPECT_EQ(mField.size(), owner == R::FIELD ? 1u : 0u) << where;
			EXPECT_EQ(mAlert.size(), owner == R::ALERT ? 1u : 0u) << where;
			if (owner != R::GAME) {
				EXPECT_EQ(Posts(), "") << where;
			}
			// Leave nothing held for the next row, and the mouse where no event puts it.
			mFieldUp = mAlertUp = false;
			mRouter.ReleaseGameInput();
			mRouter.Dispatch(Motion(99, 99));
			gPosts.clear();
		}
	}
}

// The mouse beside its touch: the pointer follows it with or without a button down, in pixels;
// the right and middle buttons and the wheel reach the game (before, only the left button did,
// as touch 1), the left button both as "mouseLeft" and as touch 1, the pointer first. Buttons
// the sensors do not have, a move to where the pointer is, a still wheel and what SDL makes
// from fingers tell the game nothing: nobody got them.
TEST_F(InputRouterTest, TheMouseReachesTheGameAsPointerButtonsAndWheel) {
	SDL_Event flipped = Wheel(1), fromFinger = Motion(1, 1), fingerClick = Mouse(true, SDL_BUTTON_RIGHT);
	flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
	fromFinger.motion.which = SDL_TOUCH_MOUSEID;
	fingerClick.button.which = SDL_TOUCH_MOUSEID;
	const struct {
		SDL_Event mEvent;
		const char* mPosts;  // "": nobody got it
	} steps[] = {
		{Motion(5, 6), "pointer 5,6"},
		{Motion(5, 6), ""},
		{Mouse(true, SDL_BUTTON_RIGHT, 7, 8), "pointer 7,8 | right down"},
		{Mouse(true, SDL_BUTTON_RIGHT, 7, 8), ""},
		{Mouse(false, SDL_BUTTON_RIGHT, 7, 8), "right up"},
		{Mouse(true, SDL_BUTTON_MIDDLE, 7, 8), "middle down"},
		{Mouse(false, SDL_BUTTON_MIDDLE, 7, 9), "pointer 7,9 | middle up"},
		{Mouse(true, SDL_BUTTON_LEFT, 7, 9), "left down | touch 1 down"},
		{Motion(9, 9), "pointer 9,9 | touch 1 down"},
		{Mouse(false, SDL_BUTTON_LEFT, 9, 9), "left up | touch 1 up"},
		{Mouse(false, SDL_BUTTON_LEFT, 9, 9), ""},
		{Mouse(true, SDL_BUTTON_X1, 9, 9), ""},
		{Wheel(1), "wheel 1"},
		{Wheel(-2), "wheel -2"},
		{Wheel(0, 0.25f), "wheel 0.25"},
		{flipped, "wheel -1"},
		{Wheel(0), ""},
		{fromFinger, ""},
		{fingerClick, ""},
	};
	int i = 0;
	for (const auto& step : steps) {
		KovaInputRouter::Owner owner = mRouter.Dispatch(step.mEvent);
		EXPECT_EQ(Posts(), step.mPosts) << "step " << i;
		EXPECT_STREQ(KovaInputRouter::OwnerName(owner), *step.mPosts ? "game" : "nobody") << "step " << i;
		++i;
	}
	// On a high-density display the pointer is in pixels, as touches are.
	mMouse.SetScale(2.0f);
	mRouter.Dispatch(Motion(10, 20));
	EXPECT_EQ(Posts(), "pointer 20,40");
}

// An alert takes the mouse as it takes touches: the buttons the game holds go up for it once,
// the mouse's events while it shows are the alert's, and the real releases later are nobody's.
// The field leaves the mouse to the game; losing the focus releases the buttons.
TEST_F(InputRouterTest, AnAlertTakesTheMouseAndReleasesItsButtons) {
	mRouter.Dispatch(Mouse(true, SDL_BUTTON_RIGHT, 1, 1));
	mRouter.Dispatch(Mouse(true, SDL_BUTTON_LEFT, 1, 1));
	mFieldUp = true;
	mRouter.Update();
	EXPECT_EQ(Posts(), "pointer 1,1 | right down | left down | touch 1 down") << "the field leaves the mouse be";
	mAlertUp = true;
	mRouter.Update();
	EXPECT_EQ(Posts(), "cancel | left up | right up");
	for (const SDL_Event& event : {Motion(4, 4), Wheel(3), Mouse(false, SDL_BUTTON_RIGHT, 4, 4),
	                               Mouse(true, SDL_BUTTON_MIDDLE, 4, 4)}) {
		EXPECT_EQ(mRouter.Dispatch(event), KovaInputRouter::ALERT);
	}
	EXPECT_EQ(Posts(), "");
	mFieldUp = mAlertUp = false;
	EXPECT_EQ(mRouter.Dispatch(Mouse(false, SDL_BUTTON_LEFT, 4, 4)), KovaInputRouter::NOBODY);
	EXPECT_EQ(mRouter.Dispatch(Mouse(false, SDL_BUTTON_MIDDLE, 4, 4)), KovaInputRouter::NOBODY);
	EXPECT_EQ(Posts(), "");
	mRouter.Dispatch(Mouse(true, SDL_BUTTON_MIDDLE, 4, 4));
	EXPECT_EQ(Posts(), "pointer 4,4 | middle down");
	mRouter.Dispatch(Window(SDL_WINDOWEVENT_FOCUS_LOST));
	EXPECT_EQ(Posts(), "middle up");
}

// A letter typed into the field is the field's: its key-down and its text never reach the
// keyboard sensor, and the game's keys work again once the field is gone.
TEST_F(InputRouterTest, TypingIntoTheFieldNeverReachesTheGame) {
	mFieldUp = true;
	mRouter.Dispatch(Key(SDLK_d, true));
	mRouter.Dispatch(Text("d"));
	mRouter.Dispatch(Key(SDLK_d, false));
	EXPECT_EQ(Posts(), "");
	EXPECT_EQ(mField.size(), 3u);
	mFieldUp = false;
	mRouter.Dispatch(Key(SDLK_d, true));
	mRouter.Dispatch(Key(SDLK_d, false));
	EXPECT_EQ(Posts(), "key 100 down | key 100 up");
}

// Keys and the mouse held when an alert opens come up for the game before the next frame, once;
// their real release later reaches no one. The field takes only the keys.
TEST_F(InputRouterTest, WhatTheGameHoldsIsReleasedWhenAnOverlayTakesIt) {
	mRouter.Dispatch(Key(SDLK_d, true));
	mRouter.Dispatch(Key(SDLK_LSHIFT, true));
	mRouter.Dispatch(Mouse(true));
	EXPECT_EQ(Posts(), "key 100 down | key 256 down | pointer 10,20 | left down | touch 1 down");

	mFieldUp = true;
	mRouter.Update();
	EXPECT_EQ(Posts(), "key 100 up | key 256 up") << "the field takes the keys, not the mouse";
	mAlertUp = true;
	mRouter.Update();
	EXPECT_EQ(Posts(), "cancel | left up");
	mRouter.Update();
	EXPECT_EQ(Posts(), "") << "released once";

	mFieldUp = mAlertUp = false;
	mRouter.Dispatch(Key(SDLK_d, false));
	mRouter.Dispatch(Mouse(false));
	EXPECT_EQ(Posts(), "") << "no up without a down";
	EXPECT_FALSE(mKeys.AnyHeld() || mTouch.IsMouseDown());
}

// The Return that answers an alert goes down to the alert, which closes; its key-up must not
// reach the game, which never heard it go down. The same for a key repeat after the alert.
TEST_F(InputRouterTest, TheReturnThatAnswersAnAlertNeverReachesTheGame) {
	mAlertUp = true;
	EXPECT_EQ(mRouter.Dispatch(Key(SDLK_RETURN, true)), KovaInputRouter::ALERT);
	EXPECT_FALSE(mAlertUp);
	EXPECT_EQ(mRouter.Dispatch(Key(SDLK_RETURN, false)), KovaInputRouter::NOBODY) << "the game never heard it";
	SDL_Event repeat = Key(SDLK_SPACE, true);
	repeat.key.repeat = 1;
	EXPECT_EQ(mRouter.Dispatch(repeat), KovaInputRouter::NOBODY);
	EXPECT_EQ(Posts(), "");
	mRouter.Dispatch(Key(SDLK_RETURN, true));
	mRouter.Dispatch(Key(SDLK_RETURN, false));
	EXPECT_EQ(Posts(), "key 13 down | key 13 up");
}

// Losing the focus releases everything the game holds, whatever is up, and goes on to the
// application.
// A window hidden or minimised without a focus event first (a window manager may send either
// alone) releases them too.
TEST_F(InputRouterTest, LosingTheFocusReleasesKeysAndTouches) {
	for (uint8_t event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED}) {
		mRouter.Dispatch(Key(SDLK_LEFT, true));
		mRouter.Dispatch(Mouse(true));
		Posts();
		EXPECT_EQ(mRouter.Dispatch(Window(event)), KovaInputRouter::APPLICATION);
		EXPECT_EQ(Posts(), "key 140 up | cancel | left up") << (int)event;
	}
}

// Two keys report one code (left and right shift, control and alt; return and the keypad's
// enter): releasing one reported the code up while the other was still held. The code goes
// down with the first of them and up with the last, in either order; a twin that went down
// in an overlay, or that was released for the game, comes up unheard.
TEST_F(InputRouterTest, TwoKeysWithOneCodeHoldItUntilTheLastIsReleased) {
	const struct {
		SDL_Keycode mFirst, mOther;
		uint32_t mCode;
	} pairs[] = {
		{SDLK_LSHIFT, SDLK_RSHIFT, KOVAKeyboardSensor::SHIFT},
		{SDLK_LCTRL, SDLK_RCTRL, KOVAKeyboardSensor::CONTROL},
		{SDLK_LALT, SDLK_RALT, KOVAKeyboardSensor::ALT},
		{SDLK_RETURN, SDLK_KP_ENTER, 13},
	};
	for (const auto& pair : pairs) {
		const std::string code = std::to_string(pair.mCode);
		const std::string name = SDL_GetKeyName(pair.mFirst);
		for (bool otherUpFirst : {false, true}) {
			mRouter.Dispatch(Key(pair.mFirst, true));
			mRouter.Dispatch(Key(pair.mOther, true));
			EXPECT_EQ(Posts(), "key " + code + " down") << name;
			mRouter.Dispatch(Key(otherUpFirst ? pair.mOther : pair.mFirst, false));
			EXPECT_EQ(Posts(), "") << name << ": the other key still holds it";
			EXPECT_TRUE(mKeys.IsHeld(pair.mCode)) << name;
			mRouter.Dispatch(Key(otherUpFirst ? pair.mFirst : pair.mOther, false));
			EXPECT_EQ(Posts(), "key " + code + " up") << name;
			EXPECT_FALSE(mKeys.AnyHeld()) << name;
		}
	}
	// One twin went down under the field: the other's press and release are the game's whole
	// story, and the first one's release is no one's.
	mFieldUp = true;
	mRouter.Dispatch(Key(SDLK_LSHIFT, true));
	mFieldUp = false;
	mRouter.Dispatch(Key(SDLK_RSHIFT, true));
	mRouter.Dispatch(Key(SDLK_LSHIFT, false));
	EXPECT_EQ(Posts(), "key 256 down");
	mRouter.Dispatch(Key(SDLK_RSHIFT, false));
	EXPECT_EQ(Posts(), "key 256 up");
	// Both held when an alert opens: one release for the game, then nothing from the real ones.
	mRouter.Dispatch(Key(SDLK_LCTRL, true));
	mRouter.Dispatch(Key(SDLK_RCTRL, true));
	mAlertUp = true;
	mRouter.Update();
	mAlertUp = false;
	mRouter.Dispatch(Key(SDLK_LCTRL, false));
	mRouter.Dispatch(Key(SDLK_RCTRL, false));
	EXPECT_EQ(Posts(), "key 257 down | key 257 up");
}

// The named keys: each code once, inside the sensor's table, both ways between SDL and the
// sensor; keys without a character take codes no character key reports.
TEST(KeyInputTest, NamedKeysHaveCodesOfTheirOwnInTheSensorsTable) {
	std::set<uint32_t> codes;
	for (const KovaKeyInput::NamedKey& named : KovaKeyInput::NAMED_KEYS) {
		EXPECT_TRUE(codes.insert(named.mCode).second) << named.mName;
		EXPECT_LT(named.mCode, KOVAKeyboardSensor::TOTAL_KEYS) << named.mName;
		EXPECT_EQ(KovaKeyInput::SensorKey(named.mKey), named.mCode) << named.mName;
		if (named.mOtherKey != SDLK_UNKNOWN) {
			EXPECT_EQ(KovaKeyInput::SensorKey(named.mOtherKey), named.mCode) << named.mName;
		}
		EXPECT_EQ(KovaKeyInput::KeyFor(named.mCode), named.mKey) << named.mName;
		bool character = named.mKey < 256;
		if (character) {
			EXPECT_EQ(named.mCode, (uint32_t)named.mKey) << named.mName;
		} else if (named.mCode < 256) {
			// Control codes 128-159 are no character a key types.
			EXPECT_GE(named.mCode, 128u) << named.mName;
			EXPECT_LT(named.mCode, 160u) << named.mName;
		}
	}
	EXPECT_EQ(KovaKeyInput::SensorKey(SDLK_a), (uint32_t)'a');
	EXPECT_EQ(KovaKeyInput::SensorKey(SDLK_KP_ENTER), 13u);
	EXPECT_EQ(KovaKeyInput::SensorKey(SDLK_PRINTSCREEN), KovaKeyInput::NO_KEY);
	EXPECT_EQ(KovaKeyInput::KeyFor(KOVAKeyboardSensor::TOTAL_KEYS), SDLK_UNKNOWN);
}

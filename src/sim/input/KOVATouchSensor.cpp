// KOVATouchSensor.cpp: touches keep their slot from down to the drain after their up, so
// a down, move and up posted within one frame all report the same slot.
#include <sim/input/KOVATouchSensor.h>
#include <sim/input/KOVAInputMgr.h>
#include <core/lua/KOVABinding.h>
#include <cmath>

KOVATouchSensor::KOVATouchSensor() {
	RTTI_BEGIN(KOVATouchSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
	Reset();
}

void KOVATouchSensor::Reset() {
	mActiveCount = 0;
	mTapHistoryCount = 0;
	for (uint32_t i = 0; i < MAX_TOUCHES; ++i) {
		mTouches[i].mState = 0;
		mFreeStack[i] = i;
		mActiveStack[i] = UNKNOWN_TOUCH;
	}
}

uint32_t KOVATouchSensor::FindTouch(uint32_t touchID) const {
	for (uint32_t i = 0; i < mActiveCount; ++i) {
		uint32_t slot = mActiveStack[i];
		if (mTouches[slot].mTouchID == touchID) return slot;
	}
	return UNKNOWN_TOUCH;
}

uint32_t KOVATouchSensor::CountTaps(float x, float y, float t) const {
	uint32_t count = 0;
	float since = t - mTapTime;
	for (uint32_t i = 0; i < mTapHistoryCount; ++i) {
		const TapRecord& tap = mTapHistory[i];
		if (std::fabs(tap.mX - x) < mTapMargin && std::fabs(tap.mY - y) < mTapMargin && tap.mTime > since) {
			if (tap.mTapCount > count) count = tap.mTapCount;
		}
	}
	return count;
}

void KOVATouchSensor::ReportEvent(uint32_t eventType, uint32_t slot, const Touch* touch) {
	KOVALuaStateGuard state;
	if (!PushCallback(state)) return;
	state.PushUInt(eventType);
	if (!touch) {
		CallCallback(state, 1);
		return;
	}
	state.PushUInt(slot);
	state.PushFloat(touch->mX);
	state.PushFloat(touch->mY);
	state.PushUInt(touch->mTapCount);
	CallCallback(state, 5);
}

void KOVATouchSensor::ReadEvent(USStreamBase& stream) {
	uint32_t kind = ReadValue<uint32_t>(stream);

	if (kind == TOUCH_CANCEL) {
		Reset();
		if (mAcceptCancel) ReportEvent(TOUCH_CANCEL, UNKNOWN_TOUCH, nullptr);
		return;
	}

	Touch event;
	event.mTouchID = ReadValue<uint32_t>(stream);
	event.mX = ReadValue<float>(stream);
	event.mY = ReadValue<float>(stream);
	event.mTime = ReadValue<float>(stream);

	uint32_t slot = FindTouch(event.mTouchID);
	uint32_t eventType;

	if (kind != TOUCH_DOWN) {
		// An up; any other kind is treated as one and reported with its own value.
		if (slot == UNKNOWN_TOUCH) return;
		Touch& touch = mTouches[slot];
		if (mTapHistoryCount < MAX_TOUCHES) {
			TapRecord& tap = mTapHistory[mTapHistoryCount++];
			tap.mTime = touch.mTime;
			tap.mX = touch.mX;
			tap.mY = touch.mY;
			tap.mTapCount = touch.mTapCount;
		}
		event.mTapCount = CountTaps(event.mX, event.mY, event.mTime);
		event.mState = WENT_UP;
		event.mTouchID = 0;
		eventType = kind;
	} else if (slot != UNKNOWN_TOUCH) {
		event.mState = mTouches[slot].mState | IS_DOWN;
		event.mTapCount = mTouches[slot].mTapCount;
		eventType = TOUCH_MOVE;
	} else {
		if (mActiveCount >= MAX_TOUCHES) return;
		slot = mFreeStack[mActiveCount];
		mActiveStack[mActiveCount++] = slot;
		event.mTapCount = CountTaps(event.mX, event.mY, event.mTime) + 1;
		event.mState = IS_DOWN | WENT_DOWN;
		eventType = TOUCH_DOWN;
	}

	mTouches[slot] = event;
	ReportEvent(eventType, slot, &mTouches[slot]);
}

void KOVATouchSensor::ClearFrameState() {
	uint32_t count = mActiveCount;
	uint32_t kept = 0;
	for (uint32_t i = 0; i < count; ++i) {
		uint32_t slot = mActiveStack[i];
		Touch& touch = mTouches[slot];
		if (touch.mState & IS_DOWN) {
			touch.mState &= ~(WENT_DOWN | WENT_UP);
			mActiveStack[kept++] = slot;
		} else {
			touch.mState = 0;
			mFreeStack[--mActiveCount] = slot;
		}
	}
	for (uint32_t i = kept; i < MAX_TOUCHES; ++i) mActiveStack[i] = UNKNOWN_TOUCH;

	// Forget taps that are too old to count; the history's order does not matter.
	KOVAInputMgr* input = KOVAGlobals::GetGlobal<KOVAInputMgr>();
	float since = (input ? input->GetDeviceTime() : 0.0f) - mTapTime;
	for (uint32_t i = 0; i < mTapHistoryCount;) {
		if (mTapHistory[i].mTime < since) {
			mTapHistory[i] = mTapHistory[--mTapHistoryCount];
		} else {
			++i;
		}
	}

	if (mActiveCount == 0 && mTapHistoryCount == 0) Reset();
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVATouchSensor : KOVASensor
/// Area: Input
/// Touches, each in a slot (0 to 15) from down to up, with tap counting; on the desktop the mouse's left button is touch. The callback gets (eventType: integer, slot: integer, x: number, y: number, tapCount: integer), or (TOUCH_CANCEL) alone when setAcceptCancel is on. Coordinates are pixels from the window's top left (points times the screen scale).
/// Made by: KOVAInputMgr.device.touch (new() only logs the no-new message)
/// Constant: TOUCH_DOWN: a touch began
/// Constant: TOUCH_MOVE: a held touch moved
/// Constant: TOUCH_UP: a touch ended
/// Constant: TOUCH_CANCEL: the platform cancelled every touch
/// Example:
///     KOVAInputMgr.device.touch:setCallback(function(event, slot, x, y, taps)
///         if event == KOVATouchSensor.TOUCH_DOWN then print("down at", x, y, taps) end
///     end)
void KOVATouchSensor::FillClassTable(KOVALuaState& state) {
	KOVASensor::FillClassTable(state);
	state.SetField(-1, "TOUCH_DOWN", (uint32_t)TOUCH_DOWN);
	state.SetField(-1, "TOUCH_MOVE", (uint32_t)TOUCH_MOVE);
	state.SetField(-1, "TOUCH_UP", (uint32_t)TOUCH_UP);
	state.SetField(-1, "TOUCH_CANCEL", (uint32_t)TOUCH_CANCEL);
}

void KOVATouchSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"down", _down},
		{"getActiveTouches", _getActiveTouches},
		{"getTouch", _getTouch},
		{"hasTouches", _hasTouches},
		{"isDown", _isDown},
		{"setAcceptCancel", _setAcceptCancel},
		{"setCallback", _setCallback},
		{"setTapMargin", _setTapMargin},
		{"setTapTime", _setTapTime},
		{"up", _up},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(eventType: integer, slot: integer?, x: number?, y: number?, tapCount: integer?)]) -> nil
/// Sets the function called with each touch event; TOUCH_CANCEL comes alone; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with each touch event, its slot, position and tap count; nil clears it

uint32_t KOVATouchSensor::GetSlotArg(KOVALuaState& state) const {
	return state.GetUInt(2, DefaultSlot());
}

/// Lua: sensor:down([slot: integer]) -> wentDown: boolean?
/// True when the touch in slot (the first active touch by default) began during this step's input; nothing for a slot past 15.
/// Param: slot: the touch's slot, 0 to 15; absent means the oldest active touch
/// Return: wentDown: true when that touch began this step; nil for a slot past 15
int KOVATouchSensor::_down(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "U")
	uint32_t slot = self->GetSlotArg(state);
	if (slot >= MAX_TOUCHES) return 0;
	state.PushBool((self->mTouches[slot].mState & WENT_DOWN) != 0);
	return 1;
}

/// Lua: sensor:getActiveTouches() -> ...: integer
/// Returns the slots of the active touches (those held, and those that ended during this step), one result each, oldest first.
/// Return: ...: the slots of the active touches, 0 to 15, oldest first
int KOVATouchSensor::_getActiveTouches(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "U")
	if (!lua_checkstack(L, (int)self->mActiveCount)) return 0;
	for (uint32_t i = 0; i < self->mActiveCount; ++i) state.PushUInt(self->mActiveStack[i]);
	return (int)self->mActiveCount;
}

/// Lua: sensor:getTouch([slot: integer = 0]) -> x: number?, y: number?, tapCount: integer?
/// Returns the position and tap count of the touch in slot; nothing for a slot past 15.
/// Param: slot: the touch's slot, 0 to 15; absent means 0
/// Return: x: the touch's x, in pixels from the window's left; nil past slot 15
/// Return: y: the touch's y, in pixels from the window's top; nil past slot 15
/// Return: tapCount: the taps counted for the touch; nil past slot 15
int KOVATouchSensor::_getTouch(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "U")
	uint32_t slot = state.GetUInt(2, 0);
	if (slot >= MAX_TOUCHES) return 0;
	const Touch& touch = self->mTouches[slot];
	state.PushFloat(touch.mX);
	state.PushFloat(touch.mY);
	state.PushUInt(touch.mTapCount);
	return 3;
}

/// Lua: sensor:hasTouches() -> any: boolean
/// True while any touch is active.
/// Return: any: true while at least one touch is active
int KOVATouchSensor::_hasTouches(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "U")
	state.PushBool(self->mActiveCount > 0);
	return 1;
}

/// Lua: sensor:isDown([slot: integer]) -> down: boolean?
/// True while the touch in slot (the first active touch by default) is held; nothing for a slot past 15.
/// Param: slot: the touch's slot, 0 to 15; absent means the oldest active touch
/// Return: down: true while that touch is held; nil for a slot past 15
int KOVATouchSensor::_isDown(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "U")
	uint32_t slot = self->GetSlotArg(state);
	if (slot >= MAX_TOUCHES) return 0;
	state.PushBool((self->mTouches[slot].mState & IS_DOWN) != 0);
	return 1;
}

/// Lua: sensor:setAcceptCancel(accept: boolean) -> nil
/// Whether a cancellation of every touch is passed to the callback as (TOUCH_CANCEL); it always clears the touches.
/// Param: accept: true passes cancellations to the callback
int KOVATouchSensor::_setAcceptCancel(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "UB")
	self->mAcceptCancel = state.GetBool(2, self->mAcceptCancel);
	return 0;
}

/// Lua: sensor:setTapMargin(margin: number) -> nil
/// Sets how far apart, in pixels, two taps may be to count as one multi-tap (50 at first).
/// Param: margin: the greatest distance between taps, in pixels
int KOVATouchSensor::_setTapMargin(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "UN")
	self->mTapMargin = state.GetFloat(2, 50.0f);
	return 0;
}

/// Lua: sensor:setTapTime(seconds: number) -> nil
/// Sets how long after one tap the next still counts toward a multi-tap, in seconds (0.6 at first).
/// Param: seconds: the longest time between taps, in seconds
int KOVATouchSensor::_setTapTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "UN")
	self->mTapTime = state.GetFloat(2, 0.6f);
	return 0;
}

/// Lua: sensor:up([slot: integer]) -> wentUp: boolean?
/// True when the touch in slot (the first active touch by default) ended during this step's input; nothing for a slot past 15.
/// Param: slot: the touch's slot, 0 to 15; absent means the oldest active touch
/// Return: wentUp: true when that touch ended this step; nil for a slot past 15
int KOVATouchSensor::_up(lua_State* L) {
	KOVA_LUA_SETUP(KOVATouchSensor, "U")
	uint32_t slot = self->GetSlotArg(state);
	if (slot >= MAX_TOUCHES) return 0;
	state.PushBool((self->mTouches[slot].mState & WENT_UP) != 0);
	return 1;
}

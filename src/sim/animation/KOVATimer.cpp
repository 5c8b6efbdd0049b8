// KOVATimer.cpp: the timer's step in each play mode, its keyframe walk, setting the time,
// and its Lua methods. Every loop that wraps the time is bounded: a tick raises events for
// at most MAX_WRAP_EVENTS_PER_TICK span boundaries and folds the rest by arithmetic.
#include <sim/animation/KOVATimer.h>
#include <sim/animation/KOVAAnimCurve.h>
#include <core/lua/KOVABinding.h>
#include <cmath>

namespace {

bool IsOdd(double whole) {
	// fmod keeps the sign, so -1 is odd as well; any magnitude works (no integer cast).
	return std::fmod(whole, 2.0) != 0.0;
}

} // namespace

KOVATimer::KOVATimer() {
	RTTI_BEGIN(KOVATimer)
		RTTI_EXTEND(KOVAAction)
		RTTI_EXTEND(KOVANode)
	RTTI_END
}

KOVATimer::~KOVATimer() {
	KOVAAnimCurve* curve = mCurve;
	mCurve = nullptr;
	ReleaseHeldObject(curve);
}

//----------------------------------------------------------------//
// Settings and queries

void KOVATimer::SetSpan(float start, float end) {
	// A span whose end lies below its start would make the wrap steps move the time away
	// from the boundary they are meant to bring it back over.
	if (end < start) {
		float swap = start;
		start = end;
		end = swap;
	}
	mStart = start;
	mEnd = end;
}

void KOVATimer::SetMode(uint32_t mode) {
	mMode = mode;
	mDirection = (mode == REVERSE || mode == CONTINUE_REVERSE || mode == LOOP_REVERSE) ? -1.0f : 1.0f;
}

void KOVATimer::SetCurve(KOVAAnimCurve* curve) {
	if (curve != mCurve) {
		KOVAAnimCurve* old = mCurve;
		RetainHeldObject(curve);
		mCurve = curve;
		ReleaseHeldObject(old);
	}
	RequestUpdate();
}

void KOVATimer::SetTime(float t) {
	if (std::isnan(t)) return;
	double span = std::fabs((double)mEnd - (double)mStart);
	// Without a usable span (zero or infinite) or with an infinite time there is no cycle
	// to place the time in: it is clamped to the span instead of becoming NaN.
	bool foldable = span > 0.0 && std::isfinite(span) && std::isfinite(t);
	double q = foldable ? ((double)t - mStart) / span : 0.0;
	double f = std::floor(q);

	switch (mMode) {
		case NORMAL:
		case REVERSE:
			mTime = t < mStart ? mStart : std::fmin(t, mEnd);
			break;
		case CONTINUE:
		case CONTINUE_REVERSE:
		case LOOP:
		case LOOP_REVERSE:
		case PING_PONG:
			if (!foldable) {
				mTime = t < mStart ? mStart : std::fmin(t, mEnd);
				mCycle = 0.0f;
				break;
			}
			mTime = (float)(mStart + span * (q - f));
			if (mMode == CONTINUE || mMode == CONTINUE_REVERSE) {
				mCycle = (float)f;
			} else {
				mCycle = 0.0f;
				if (mMode == PING_PONG) mDirection = IsOdd(f) ? -1.0f : 1.0f;
			}
			break;
		default:
			break;
	}

	if (mTime - 0.00001f < t && t < mTime + 0.00001f) mTime = t;
	RequestUpdate();
}

bool KOVATimer::IsFinished() {
	switch (mMode) {
		case NORMAL:
			return mTime < mStart || mTime >= mEnd;
		case REVERSE:
			return mTime <= mStart || mTime > mEnd;
		default:
			return false;
	}
}

bool KOVATimer::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	if (UnpackAttrID<KOVATimer>(attrID) == ATTR_TIME) {
		attr.ApplyFloat(GetTime(), op, KOVAAttrRecord::ATTR_READ);
		return true;
	}
	return KOVANode::AccessAttribute(attrID, attr, op);
}

//----------------------------------------------------------------//
// Events

void KOVATimer::RaiseEvent(uint32_t eventID, bool withCount) {
	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (!FetchListenerWithSelf(eventID, state)) return;
	if (withCount) state.PushUInt(mTimesExecuted);
	state.ProtectedCall(withCount ? 2 : 1, 0);
}

void KOVATimer::RaiseEndSpan() {
	RaiseEvent(EVENT_TIMER_END_SPAN, true);
	++mTimesExecuted;
}

void KOVATimer::RaiseWrapEvents() {
	RaiseEndSpan();
	RaiseEvent(EVENT_TIMER_LOOP, false);
	RaiseEvent(EVENT_TIMER_BEGIN_SPAN, true);
}

// The keys passed going from a to b raise EVENT_TIMER_KEYFRAME: forward the keys in [a, b),
// backward those in (b, a]; a key exactly at b only when the boundary was reached. The walk
// starts at the key nearest to a. Listeners may change the curve: the curve is kept alive
// for the walk, the key count is read again before every key, and the walk stops when the
// timer's curve was replaced.
void KOVATimer::PassCurveKeys(float a, float b, bool reachedBoundary) {
	if (a == b || !mCurve) return;
	KOVAAnimCurve* curve = mCurve;
	uint32_t count = curve->KeyCount();
	if (!count) return;

	KOVALuaRuntime* runtime = KOVALuaRuntime::GetPtr();
	if (!runtime || !runtime->IsOpen()) return;

	curve->AddRef();
	uint32_t start = curve->FindKeyIndex(a);
	if (start >= count) start = 0;

	auto raise = [&](uint32_t index, float keyTime) {
		KOVALuaStateGuard state = runtime->AcquireState();
		if (!FetchListenerWithSelf(EVENT_TIMER_KEYFRAME, state)) return;
		state.PushUInt(index + 1);
		state.PushUInt(mTimesExecuted);
		state.PushFloat(keyTime);
		state.PushFloat(curve->KeyValue(index));
		state.ProtectedCall(5, 0);
	};

	if (a < b) {
		for (uint32_t i = start; mCurve == curve && i < curve->KeyCount(); ++i) {
			float k = curve->KeyAt(i).mTime;
			if ((a <= k && k < b) || (k >= b && reachedBoundary)) raise(i, k);
			if (k >= b) break;
		}
	} else {
		for (int64_t i = start; mCurve == curve && i >= 0; --i) {
			if ((uint64_t)i >= curve->KeyCount()) break;
			float k = curve->KeyAt((uint32_t)i).mTime;
			if ((b < k && k <= a) || (k <= b && reachedBoundary)) raise((uint32_t)i, k);
			if (k <= b) break;
		}
	}
	curve->DropRef();
}

//----------------------------------------------------------------//
// Stepping

void KOVATimer::OnStarted() {
	mTime = mDirection > 0.0f ? mStart : mEnd;
	mCycle = 0.0f;
	mTimesExecuted = 0;
	RaiseEvent(EVENT_TIMER_BEGIN_SPAN, true);
}

void KOVATimer::Tick(float step) {
	if (step == 0.0f) return;

	float span = mEnd - mStart;
	// A zero span (or a NaN bound) has nothing to run through.
	if (!(span > 0.0f)) {
		Halt();
		RequestTimeUpdate();
		return;
	}

	float t0 = mTime;
	float t1 = t0 + step * mSpeed * mDirection;
	mTime = t1;

	switch (mMode) {
		case NORMAL:
			if (t1 < mEnd) {
				PassKeys(t0, t1, false);
			} else {
				mTime = mEnd;
				PassKeys(t0, mEnd, true);
				mCycle = 1.0f;
				RaiseEndSpan();
				Halt();
			}
			break;
		case REVERSE:
			// Arriving exactly at the start ends the run, as arriving exactly at the end
			// ends a NORMAL one: the end event and the key at the start are not lost.
			if (t1 > mStart) {
				PassKeys(t0, t1, false);
			} else {
				mTime = mStart;
				PassKeys(t0, mStart, true);
				mCycle = -1.0f;
				RaiseEndSpan();
				Halt();
			}
			break;
		case CONTINUE:
		case LOOP:
			StepLoop(t0, span, mMode == CONTINUE);
			break;
		case CONTINUE_REVERSE:
		case LOOP_REVERSE:
			StepLoopReverse(t0, span, mMode == CONTINUE_REVERSE);
			break;
		case PING_PONG:
			StepPingPong(t0, span);
			break;
		default:
			break;
	}

	RequestTimeUpdate();
}

void KOVATimer::StepLoop(float t0, float span, bool continuing) {
	if (mTime < mEnd) {
		PassKeys(t0, mTime, false);
		return;
	}
	PassKeys(t0, mEnd, true);
	// The time is read again each round: listeners may move it.
	for (uint32_t wraps = 0; mTime >= mEnd; ++wraps) {
		if (wraps == MAX_WRAP_EVENTS_PER_TICK) {
			// The remaining wraps, counted with floor, without events.
			double width = (double)mEnd - mStart;
			double count = 0.0;
			if (width > 0.0 && std::isfinite(width) && std::isfinite(mTime)) {
				double u = ((double)mTime - mStart) / width;
				count = std::floor(u);
				mTime = (float)(mStart + width * (u - count));
				if (!(mTime < mEnd)) mTime = mStart;
			} else {
				mTime = mStart;
			}
			if (continuing) mCycle += (float)count;
			mTimesExecuted += (uint32_t)std::fmin(count, (double)(0xFFFFFFFFu - mTimesExecuted));
			break;
		}
		mTime -= span;
		if (continuing) mCycle += 1.0f;
		RaiseWrapEvents();
		float b = std::fmin(mTime, mEnd);
		PassKeys(mStart, b, b == mEnd);
	}
}

void KOVATimer::StepLoopReverse(float t0, float span, bool continuing) {
	if (mTime > mStart) {
		PassKeys(t0, mTime, false);
		return;
	}
	PassKeys(t0, mStart, true);
	for (uint32_t wraps = 0; mTime <= mStart; ++wraps) {
		if (wraps == MAX_WRAP_EVENTS_PER_TICK) {
			// The remaining wraps, counted with floor, without events; the time ends in
			// (start, end] as a wrap would leave it.
			double width = (double)mEnd - mStart;
			double count = 0.0;
			if (width > 0.0 && std::isfinite(width) && std::isfinite(mTime)) {
				double w = ((double)mEnd - mTime) / width;
				count = std::floor(w);
				mTime = (float)(mEnd - width * (w - count));
				if (!(mTime > mStart)) mTime = mEnd;
			} else {
				mTime = mEnd;
			}
			if (continuing) mCycle -= (float)count;
			mTimesExecuted += (uint32_t)std::fmin(count, (double)(0xFFFFFFFFu - mTimesExecuted));
			break;
		}
		mTime += span;
		if (continuing) mCycle -= 1.0f;
		RaiseWrapEvents();
		float b = std::fmax(mTime, mStart);
		PassKeys(mEnd, b, b == mStart);
	}
}

void KOVATimer::StepPingPong(float t0, float span) {
	if (mStart <= mTime && mTime < mEnd) {
		PassKeys(t0, mTime, false);
		return;
	}
	for (uint32_t reflections = 0; !(mStart <= mTime && mTime < mEnd); ++reflections) {
		if (reflections == MAX_WRAP_EVENTS_PER_TICK) {
			// The remaining reflections, counted with floor, without events: an odd count
			// mirrors the time and turns the direction.
			double width = (double)mEnd - mStart;
			if (width > 0.0 && std::isfinite(width) && std::isfinite(mTime)) {
				double u = ((double)mTime - mStart) / width;
				double count = std::floor(u);
				double f = u - count;
				if (IsOdd(count)) {
					mTime = (float)(mEnd - width * f);
					mDirection = -mDirection;
				} else {
					mTime = (float)(mStart + width * f);
				}
				double n = std::fabs(count);
				mTimesExecuted += (uint32_t)std::fmin(n, (double)(0xFFFFFFFFu - mTimesExecuted));
			} else {
				mTime = mStart;
			}
			break;
		}
		bool landedOnEnd = false;
		if (mTime < mStart) {
			mTime = mStart + (mStart - mTime);
			float b = std::fmin(mTime, mEnd);
			PassKeys(mStart, b, b == mEnd);
		} else if (mTime >= mEnd) {
			// Exactly on the end reflects onto the end itself: one reflection, then the
			// time stays there and the next tick leaves it in the new direction.
			landedOnEnd = mTime == mEnd;
			mTime = mEnd - (mTime - mEnd);
			float b = std::fmax(mTime, mStart);
			PassKeys(mEnd, b, b == mStart);
		} else {
			break;  // NaN: nothing to reflect
		}
		mDirection = -mDirection;
		RaiseWrapEvents();
		if (landedOnEnd) break;
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVATimer : KOVAAction, KOVANode
/// Area: Simulation
/// An action that runs a time value across a span (0 to 1 second by default) at a speed, in one of the play modes, raising events at the span's ends and at the keys of an optional curve; its time is the ATTR_TIME attribute, which other nodes can link to.
/// Made by: KOVATimer.new()
/// Constant: ATTR_TIME: attribute id of the timer's time, in seconds
/// Constant: NORMAL: play the span once forward, then stop
/// Constant: REVERSE: play the span once backward, then stop
/// Constant: CONTINUE: play forward without end, the time growing by the span's length each pass
/// Constant: CONTINUE_REVERSE: play backward without end, the time falling by the span's length each pass
/// Constant: LOOP: play forward and wrap to the start at the end
/// Constant: LOOP_REVERSE: play backward and wrap to the end at the start
/// Constant: PING_PONG: play forward and back, turning at each end
/// Event: EVENT_TIMER_KEYFRAME(timer: KOVATimer, key: integer, timesExecuted: integer, time: number, value: number): the time passed a key of the timer's curve (key index from 1)
/// Event: EVENT_TIMER_LOOP(timer: KOVATimer): the time wrapped or turned at an end of the span
/// Event: EVENT_TIMER_BEGIN_SPAN(timer: KOVATimer, timesExecuted: integer): a pass over the span began (also on start)
/// Event: EVENT_TIMER_END_SPAN(timer: KOVATimer, timesExecuted: integer): a pass over the span ended; the count rises after the listener
/// Example:
///     local timer = KOVATimer.new()
///     timer:setSpan(2)
///     timer:setMode(KOVATimer.LOOP)
///     timer:setListener(KOVATimer.EVENT_TIMER_LOOP, function() print("two seconds") end)
///     timer:start()
void KOVATimer::FillClassTable(KOVALuaState& state) {
	KOVANode::FillClassTable(state);
	KOVAAction::FillClassTable(state);
	state.SetField(-1, "ATTR_TIME", AttrID(ATTR_TIME));
	state.SetField(-1, "NORMAL", (uint32_t)NORMAL);
	state.SetField(-1, "REVERSE", (uint32_t)REVERSE);
	state.SetField(-1, "CONTINUE", (uint32_t)CONTINUE);
	state.SetField(-1, "CONTINUE_REVERSE", (uint32_t)CONTINUE_REVERSE);
	state.SetField(-1, "LOOP", (uint32_t)LOOP);
	state.SetField(-1, "LOOP_REVERSE", (uint32_t)LOOP_REVERSE);
	state.SetField(-1, "PING_PONG", (uint32_t)PING_PONG);
	state.SetField(-1, "EVENT_TIMER_KEYFRAME", (uint32_t)EVENT_TIMER_KEYFRAME);
	state.SetField(-1, "EVENT_TIMER_LOOP", (uint32_t)EVENT_TIMER_LOOP);
	state.SetField(-1, "EVENT_TIMER_BEGIN_SPAN", (uint32_t)EVENT_TIMER_BEGIN_SPAN);
	state.SetField(-1, "EVENT_TIMER_END_SPAN", (uint32_t)EVENT_TIMER_END_SPAN);
}

void KOVATimer::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	KOVAAction::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getTime", _getTime},
		{"getTimesExecuted", _getTimesExecuted},
		{"setCurve", _setCurve},
		{"setMode", _setMode},
		{"setSpan", _setSpan},
		{"setSpeed", _setSpeed},
		{"setTime", _setTime},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: timer:getTime() -> time: number
/// Returns the time in seconds; in the CONTINUE modes the completed spans are counted in.
/// Return: time: the timer's time in seconds, completed spans included in the CONTINUE modes
int KOVATimer::_getTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVATimer, "U")
	state.PushFloat(self->GetTime());
	return 1;
}

/// Lua: timer:getTimesExecuted() -> count: integer
/// Returns how many passes over the span were completed since the timer started.
/// Return: count: the passes over the span completed since the timer started
int KOVATimer::_getTimesExecuted(lua_State* L) {
	KOVA_LUA_SETUP(KOVATimer, "U")
	state.PushUInt(self->mTimesExecuted);
	return 1;
}

/// Lua: timer:setCurve([curve: KOVAAnimCurve]) -> nil
/// Sets the curve whose keys raise EVENT_TIMER_KEYFRAME as the time passes them; nil clears it. A userdata that is not a float curve changes nothing.
/// Param: curve: the float curve whose keys raise the keyframe event; nil or absent clears it
int KOVATimer::_setCurve(lua_State* L) {
	KOVA_LUA_SETUP(KOVATimer, "U")
	KOVAAnimCurve* curve = state.GetLuaObject<KOVAAnimCurve>(2, true);
	if (!curve && !state.IsNil(2)) return 0;
	self->SetCurve(curve);
	return 0;
}

/// Lua: timer:setMode(mode: integer) -> nil
/// Sets the play mode (NORMAL, REVERSE, CONTINUE, CONTINUE_REVERSE, LOOP, LOOP_REVERSE, PING_PONG).
/// Param: mode: the play mode, one of the timer's mode constants (NORMAL when not a number)
int KOVATimer::_setMode(lua_State* L) {
	KOVA_LUA_SETUP(KOVATimer, "UN")
	self->SetMode(state.GetUInt(2, NORMAL));
	return 0;
}

/// Lua: timer:setSpan(length: number) -> nil
/// Lua: timer:setSpan(startTime: number, endTime: number) -> nil
/// Sets the span in seconds: from 0 to length, or from startTime to endTime (reversed bounds are swapped).
/// Param: length: the span's length in seconds, running from 0
/// Param: startTime: the span's start, in seconds
/// Param: endTime: the span's end, in seconds
int KOVATimer::_setSpan(lua_State* L) {
	KOVA_LUA_SETUP(KOVATimer, "UN")
	if (state.VerifyParams(3, "N", false)) {
		self->SetSpan(state.GetFloat(2, 0.0f), state.GetFloat(3, 1.0f));
	} else {
		self->SetSpan(0.0f, state.GetFloat(2, 1.0f));
	}
	return 0;
}

/// Lua: timer:setSpeed(speed: number) -> nil
/// Sets how fast the time runs against the simulation's (2 twice as fast; negative runs backward).
/// Param: speed: the multiplier of the simulation's time (1 normal, negative runs backward)
int KOVATimer::_setSpeed(lua_State* L) {
	KOVA_LUA_SETUP(KOVATimer, "UN")
	self->SetSpeed(state.GetFloat(2, 1.0f));
	return 0;
}

/// Lua: timer:setTime([time: number = 0]) -> nil
/// Sets the time in seconds, placed inside the span the way the mode does (wrapped, reflected or clamped).
/// Param: time: the new time, in seconds; absent means 0
int KOVATimer::_setTime(lua_State* L) {
	KOVA_LUA_SETUP(KOVATimer, "U")
	self->SetTime(state.GetFloat(2, 0.0f));
	return 0;
}

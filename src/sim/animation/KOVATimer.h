// KOVATimer.h: an action and node that advances a time across a span [start, end] at a
// speed, in one of seven play modes. It raises events at the span's beginning and end, at
// each loop and at the keys of an optional float curve that it passes; its time is the
// read-only attribute ATTR_TIME. The ease driver and the keyframe animation derive from it.
#pragma once
#include <sim/actions/KOVAAction.h>
#include <sim/nodes/KOVANode.h>
#include <core/registry/KOVAShortCuts.h>
#include <cstdint>

class KOVAAnimCurve;

class KOVATimer : public KOVAAction, public virtual KOVANode {
	friend struct KOVALayoutFacts;  ///< the layout test

public:
	/// Play modes.
	enum : uint32_t {
		NORMAL = 0,
		REVERSE = 1,
		CONTINUE = 2,
		CONTINUE_REVERSE = 3,
		LOOP = 4,
		LOOP_REVERSE = 5,
		PING_PONG = 6,
	};

	enum : uint32_t {
		EVENT_TIMER_KEYFRAME = 2,    ///< (timer, key index from 1, times executed, key time, key value)
		EVENT_TIMER_LOOP = 3,        ///< (timer)
		EVENT_TIMER_BEGIN_SPAN = 4,  ///< (timer, times executed)
		EVENT_TIMER_END_SPAN = 5,    ///< (timer, times executed); the count rises afterwards
	};

	enum : uint32_t {
		ATTR_TIME = 0,
	};

	/// Wraps (or ping-pong reflections) one tick raises events for. A tick that crosses
	/// more span boundaries than this (a tiny span, a huge step, a listener that keeps
	/// moving the time) folds the rest arithmetically without events, so every tick ends.
	static constexpr uint32_t MAX_WRAP_EVENTS_PER_TICK = 1000;

private:
	/// Whether anything is linked to the timer's time (its node has push links), kept by
	/// OnPushLinksChanged: each tick asks, and the node's links lie on a line of their own.
	/// Declared first, it takes the padding after the action's fields, on a line the step reads.
	bool mTimeLinked = false;
	KOVAAnimCurve* mCurve = nullptr;  ///< held object; its keys raise keyframe events

protected:
	float mTime = 0.0f;          ///< within the span
	float mCycle = 0.0f;         ///< completed spans (CONTINUE modes); 1 or -1 when NORMAL/REVERSE end
	float mSpeed = 1.0f;
	float mDirection = 1.0f;     ///< +1 or -1
	uint32_t mMode = NORMAL;
	uint32_t mTimesExecuted = 0; ///< spans completed since the timer started
	float mStart = 0.0f;         ///< span start; never above mEnd
	float mEnd = 1.0f;

private:
	/// Raises the keyframe events of the keys passed going from a to b (see the .cpp).
	void PassKeys(float a, float b, bool reachedBoundary) {
		// Most timers have no curve: nothing to walk, and no call.
		if (mCurve) PassCurveKeys(a, b, reachedBoundary);
	}
	/// The walk over the curve's keys.
	void PassCurveKeys(float a, float b, bool reachedBoundary);
	/// Events with the timer and optionally the times executed.
	void RaiseEvent(uint32_t eventID, bool withCount);
	void RaiseEndSpan();
	/// END_SPAN, LOOP, BEGIN_SPAN: one wrap or reflection.
	void RaiseWrapEvents();
	void StepLoop(float t0, float span, bool continuing);
	void StepLoopReverse(float t0, float span, bool continuing);
	void StepPingPong(float t0, float span);
	/// After a tick: schedules the timer's node so that what is linked to its time sees the
	/// new time. The timer's update hook is empty (and none of its subclasses has one), so
	/// with nothing linked to it the run would do nothing and the request is left out.
	void RequestTimeUpdate() {
		if (mTimeLinked || !KOVAShortCuts::On()) RequestUpdate();
	}

	//----------------------------------------------------------------//
	static int _getTime(lua_State* L);
	static int _getTimesExecuted(lua_State* L);
	static int _setCurve(lua_State* L);
	static int _setMode(lua_State* L);
	static int _setSpan(lua_State* L);
	static int _setSpeed(lua_State* L);
	static int _setTime(lua_State* L);

protected:
	/// Resets time, cycle and count and raises EVENT_TIMER_BEGIN_SPAN.
	void OnStarted() override;
	void OnPushLinksChanged() override { mTimeLinked = GetPushLinks() != nullptr; }
	/// Advances the time by step × speed × direction (see the .cpp for each mode).
	void Tick(float step) override;

public:
	KOVA_DECL_LUA_FACTORY(KOVATimer)

	KOVATimer();
	/// Releases the curve.
	~KOVATimer() override;

	/// Node and action constants, then ATTR_TIME, the modes and the timer events.
	void FillClassTable(KOVALuaState& state) override;
	/// Node and action methods, then the timer's.
	void FillMethodTable(KOVALuaState& state) override;

	/// ATTR_TIME: read only (the time query as a float).
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;
	/// NORMAL: outside [start, end); REVERSE: outside (start, end]; other modes never.
	bool IsFinished() override;

	static uint32_t AttrID(uint32_t index) { return PackAttrID<KOVATimer>(index); }

	/// The span [0, length].
	void SetSpanLength(float length) { SetSpan(0.0f, length); }
	/// The span [start, end]; reversed bounds are swapped, so start never lies above end.
	void SetSpan(float start, float end);
	float GetSpanStart() const { return mStart; }
	float GetSpanEnd() const { return mEnd; }
	/// Sets the mode; the direction becomes -1 for the reverse modes, else +1.
	void SetMode(uint32_t mode);
	uint32_t GetMode() const { return mMode; }
	void SetSpeed(float speed) { mSpeed = speed; }
	float GetSpeed() const { return mSpeed; }
	float GetDirection() const { return mDirection; }
	uint32_t GetTimesExecuted() const { return mTimesExecuted; }
	float GetCycle() const { return mCycle; }
	/// The time, plus cycle × (end - start) in the two CONTINUE modes.
	float GetTime() const {
		if ((mMode == CONTINUE || mMode == CONTINUE_REVERSE) && mCycle != 0.0f) {
			return mTime + mCycle * (mEnd - mStart);
		}
		return mTime;
	}
	/// (GetTime() - start) ÷ (end - start).
	float GetNormalizedTime() const { return (GetTime() - mStart) / (mEnd - mStart); }
	/// Whether the timer knows of something linked to its time; for tests.
	bool IsTimeLinked() const { return mTimeLinked; }
	/// Places the time inside the span by the mode (see the .cpp); NaN is ignored.
	void SetTime(float time);
	/// Holds curve (null clears) and releases the previous one; requests an update.
	void SetCurve(KOVAAnimCurve* curve);
	KOVAAnimCurve* GetCurve() const { return mCurve; }
};

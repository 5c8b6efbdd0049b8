// KOVATouchSensor.h: up to 16 simultaneous touches in fixed slots, their down/move/up
// classification, the order in which they went down, and tap counting.
#pragma once
#include <sim/input/KOVASensor.h>

class KOVATouchSensor : public KOVASensor {
public:
	static constexpr uint32_t MAX_TOUCHES = 16;
	/// The slot index meaning "no touch".
	static constexpr uint32_t UNKNOWN_TOUCH = MAX_TOUCHES;

	/// Event types reported to the callback (and the kinds found in the queue).
	enum : uint32_t {
		TOUCH_DOWN = 0,
		TOUCH_MOVE = 1,
		TOUCH_UP = 2,
		TOUCH_CANCEL = 3,
	};

	struct Touch {
		uint32_t mState = 0;    ///< IS_DOWN, WENT_DOWN, WENT_UP marks
		float mTime = 0.0f;     ///< device seconds of the last down or move
		float mX = 0.0f;
		float mY = 0.0f;
		uint32_t mTouchID = 0;  ///< the host's id while active; 0 after the touch lifted
		uint32_t mTapCount = 0;
	};

	struct TapRecord {
		float mTime = 0.0f;
		float mX = 0.0f;
		float mY = 0.0f;
		uint32_t mTapCount = 0;
	};

private:
	bool mAcceptCancel = false;
	uint32_t mActiveStack[MAX_TOUCHES];  ///< active slots, oldest first; UNKNOWN_TOUCH past the count
	uint32_t mFreeStack[MAX_TOUCHES];    ///< entries at and above mActiveCount are the free slots
	uint32_t mTapHistoryCount = 0;
	TapRecord mTapHistory[MAX_TOUCHES];
	Touch mTouches[MAX_TOUCHES];
	uint32_t mActiveCount = 0;
	float mTapMargin = 50.0f;            ///< in the host's touch units
	float mTapTime = 0.6f;               ///< seconds

	/// Every touch and the tap history forgotten.
	void Reset();
	/// The slot of the active touch with this id, or UNKNOWN_TOUCH.
	uint32_t FindTouch(uint32_t touchID) const;
	/// The first active touch's slot, or UNKNOWN_TOUCH.
	uint32_t DefaultSlot() const { return mActiveStack[0]; }
	/// The callback with (event type, slot, x, y, tap count), or (TOUCH_CANCEL) alone.
	void ReportEvent(uint32_t eventType, uint32_t slot, const Touch* touch);
	/// The slot argument at index 2 (the first active touch when absent).
	uint32_t GetSlotArg(KOVALuaState& state) const;

	static int _down(lua_State* L);
	static int _getActiveTouches(lua_State* L);
	static int _getTouch(lua_State* L);
	static int _hasTouches(lua_State* L);
	static int _isDown(lua_State* L);
	static int _setAcceptCancel(lua_State* L);
	static int _setTapMargin(lua_State* L);
	static int _setTapTime(lua_State* L);
	static int _up(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVATouchSensor)

	KOVATouchSensor();

	void ReadEvent(USStreamBase& stream) override;
	void ClearFrameState() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The largest tap count in the history within the tap margin of (x, y) and the tap
	/// time before t; 0 when there is none.
	uint32_t CountTaps(float x, float y, float t) const;

	void SetAcceptCancel(bool accept) { mAcceptCancel = accept; }
	void SetTapMargin(float margin) { mTapMargin = margin; }
	void SetTapTime(float seconds) { mTapTime = seconds; }

	uint32_t GetActiveCount() const { return mActiveCount; }
	/// Slot of the i-th active touch (oldest first); UNKNOWN_TOUCH past the count.
	uint32_t GetActiveSlot(uint32_t i) const { return i < MAX_TOUCHES ? mActiveStack[i] : UNKNOWN_TOUCH; }
	/// The slot's record; null above 15.
	const Touch* GetTouch(uint32_t slot) const { return slot < MAX_TOUCHES ? &mTouches[slot] : nullptr; }
	uint32_t GetTapHistoryCount() const { return mTapHistoryCount; }
};

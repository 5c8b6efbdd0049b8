// KOVASensor.h: base of the input sensors: the script-visible end of one input channel.
// A sensor reads its events' payloads during the input drain, keeps the latest state for
// polling and calls its Lua callback once per event. Only input devices make sensors.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <core/strings/STLString.h>
#include <core/streams/USStreamBase.h>
#include <cstdint>
#include <cstring>

class KOVASensor : public virtual KOVALuaObject {
protected:
	uint32_t mType = 0;
	STLString mName;
	KOVALuaRef mCallback;  ///< strong; empty when no callback is set

	/// Reads a little-endian number from the queue; a value that cannot be read whole is 0.
	template <typename TYPE>
	static TYPE ReadValue(USStreamBase& stream) {
		uint8_t bytes[sizeof(TYPE)];
		TYPE value = 0;
		if (stream.ReadBytes(bytes, sizeof(TYPE)) != sizeof(TYPE)) return value;
		memcpy(&value, bytes, sizeof(TYPE));
		return value;
	}

	/// Pushes the callback onto a guard over the main state; false when none is set.
	bool PushCallback(KOVALuaStateGuard& state);
	/// Calls the pushed callback with the nargs values above it under the protected call;
	/// a Lua error is reported by the traceback handler and the drain goes on.
	void CallCallback(KOVALuaStateGuard& state, int nargs);

	static int _setCallback(lua_State* L);

public:
	/// Sensor type codes: the third byte of every queued record names one.
	enum : uint32_t {
		BUTTON = 0,
		COMPASS = 1,
		JOYSTICK = 2,
		KEYBOARD = 3,
		LEVEL = 4,     ///< a motion sensor
		LOCATION = 5,
		POINTER = 6,
		TOUCH = 7,
		WHEEL = 8,
		OS = 100,
	};

	/// State marks of buttons, keys and touches.
	enum : uint32_t {
		IS_DOWN = 1,
		WENT_DOWN = 2,
		WENT_UP = 4,
	};

	KOVASensor();
	~KOVASensor() override;

	/// "new" is refused (message 6): sensors are made by their device.
	void FillClassTable(KOVALuaState& state) override;

	/// Reads this sensor's payload at the stream's cursor, updates the state and calls back.
	/// Runs on the main thread inside the drain, with the input lock held.
	virtual void ReadEvent(USStreamBase& stream) = 0;
	/// Clears the marks that last one frame; called at the start of every drain.
	virtual void ClearFrameState() {}

	uint32_t GetType() const { return mType; }
	void SetType(uint32_t type) { mType = type; }
	const STLString& GetName() const { return mName; }
	void SetName(const char* name) { mName = name ? name : ""; }
	bool HasCallback() const { return !mCallback.IsEmpty(); }
};

// InputFixture.h: a context configured like the desktop host's input (device 0 with
// compass, level, location and touch) plus device 1 with one sensor of every other kind,
// a fake clock, and helpers to run Lua and read what the sensors' callbacks recorded.
#pragma once
#include <core/aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <core/tasks/USTimeSource.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/input/KOVASensor.h>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <cstring>
#include <string>

class FakeTimeSource : public USTimeSource {
public:
	double mNow = 1000.0;
	double GetSeconds() override { return mNow; }
	void Sleep(double seconds) override { mNow += seconds; }
};

struct InputFixture : ::testing::Test {
	FakeTimeSource mClock;
	KOVAInputMgr* mInput = nullptr;

	void SetUp() override {
		USTimeSource::Install(&mClock);
		AKUNewContext();
		AKUNameInputConfiguration("iPhone");
		AKUAllocInputDevices(2);
		AKUNameInputDevice(0, "device");
		AKUAllocDeviceSensors(0, 4);
		AKUAddCompassSensor(0, 0, "compass");
		AKUAddLevelSensor(0, 1, "level");
		AKUAddLocationSensor(0, 2, "location");
		AKUAddTouchSensor(0, 3, "touch");
		mInput = KOVAGlobals::GetGlobal<KOVAInputMgr>();
		ASSERT_NE(mInput, nullptr);
		mInput->DefineDevice(1, "extras");
		mInput->SetSensorCount(1, 8);
		const struct { const char* name; uint32_t type; } extras[] = {
			{"button", KOVASensor::BUTTON}, {"joystick", KOVASensor::JOYSTICK},
			{"keyboard", KOVASensor::KEYBOARD}, {"pointer", KOVASensor::POINTER},
			{"wheel", KOVASensor::WHEEL}, {"os", KOVASensor::OS},
		};
		for (uint32_t i = 0; i < 6; ++i) mInput->DefineSensor(1, i, extras[i].name, extras[i].type);
		// Slot 6 stays empty; slot 7 is given an unknown type code, which makes nothing.
		mInput->DefineSensor(1, 7, "bogus", 42);

		// Every callback appends one line to `log`; `record` builds one from its arguments.
		Run("log = {} "
		    "function record(name) return function(...) "
		    "  local parts = { name } "
		    "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end "
		    "  log[#log + 1] = table.concat(parts, ' ') end end "
		    "device = KOVAInputMgr.device extras = KOVAInputMgr.extras");
	}

	void TearDown() override {
		AKUShutdown();
		USTimeSource::Install(nullptr);
	}

	/// Runs a Lua chunk; a failure fails the test.
	void Run(const std::string& code) {
		EXPECT_EQ(AKURunMemoryChunk(code.data(), (int)code.size()), 0) << code;
	}

	/// Evaluates a Lua expression to a string ("nil" when it gives nothing).
	std::string Eval(const std::string& expr) {
		lua_State* L = AKUGetMainLuaState();
		std::string code = "return tostring(" + expr + ")";
		int top = lua_gettop(L);
		std::string result = "<error>";
		if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) result = lua_tostring(L, -1);
		else ADD_FAILURE() << expr << ": " << lua_tostring(L, -1);
		lua_settop(L, top);
		return result;
	}

	/// The callback lines recorded since the last call, separated by " | ".
	std::string TakeLog() {
		std::string log = Eval("table.concat(log, ' | ')");
		Run("log = {}");
		return log;
	}

	/// The results of a Lua call joined by spaces ("" when there are none).
	std::string Results(const std::string& call) {
		return Eval("(function(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
		            "return table.concat(t, ' ') end)(" + call + ")");
	}

	void Drain() { mInput->DrainEvents(); }

	template <typename... ARGS>
	void PostRaw(uint8_t device, uint8_t sensor, uint32_t type, ARGS... values) {
		KOVAInputMgr::Record payload;
		(payload.Put(values), ...);
		mInput->QueueRawEvent(device, sensor, type, payload.mBytes, payload.mSize);
	}
};

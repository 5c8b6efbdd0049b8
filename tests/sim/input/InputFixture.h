// InputFixture.h: a context configured like the desktop host's input (device 0 with
// compass, level, location and touch) plus device 1 with one sensor of every other kind,
// on a fake clock, with helpers to read what the sensors' callbacks recorded.
#pragma once
#include <support/FakeTimeSource.h>
#include <support/TestContext.h>
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/input/KOVASensor.h>
#include <cstring>
#include <string>

struct InputFixture : ContextTest {
	FakeTimeSource mClock{1000.0};  // installed before the context
	KOVAInputMgr* mInput = nullptr;

	InputFixture() : ContextTest(TestSubsystems::CORE_SIM) {}

	void SetUp() override {
		ContextTest::SetUp();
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
		Exec("log = {} "
		     "function record(name) return function(...) "
		     "  local parts = { name } "
		     "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end "
		     "  log[#log + 1] = table.concat(parts, ' ') end end "
		     "device = KOVAInputMgr.device extras = KOVAInputMgr.extras");
	}

	/// The callback lines recorded since the last call, separated by " | ".
	std::string TakeLog() {
		std::string log = Eval("table.concat(log, ' | ')");
		Exec("log = {}");
		return log;
	}

	void Drain() { mInput->DrainEvents(); }

	template <typename... ARGS>
	void PostRaw(uint8_t device, uint8_t sensor, uint32_t type, ARGS... values) {
		KOVAInputMgr::Record payload;
		(payload.Put(values), ...);
		mInput->QueueRawEvent(device, sensor, type, payload.mBytes, payload.mSize);
	}
};

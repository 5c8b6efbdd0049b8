// KOVAInputDevice.cpp: sensor slots and the factory that turns a type code into a sensor.
#include <sim/input/KOVAInputDevice.h>
#include <sim/input/KOVAButtonSensor.h>
#include <sim/input/KOVACompassSensor.h>
#include <sim/input/KOVAJoystickSensor.h>
#include <sim/input/KOVAKeyboardSensor.h>
#include <sim/input/KOVALocationSensor.h>
#include <sim/input/KOVAMotionSensor.h>
#include <sim/input/KOVAOsSensor.h>
#include <sim/input/KOVAPointerSensor.h>
#include <sim/input/KOVATouchSensor.h>
#include <sim/input/KOVAWheelSensor.h>
#include <core/log/KOVAMessageCatalog.h>

namespace {

KOVASensor* MakeSensor(uint32_t type) {
	switch (type) {
		case KOVASensor::BUTTON: return new KOVAButtonSensor();
		case KOVASensor::COMPASS: return new KOVACompassSensor();
		case KOVASensor::JOYSTICK: return new KOVAJoystickSensor();
		case KOVASensor::KEYBOARD: return new KOVAKeyboardSensor();
		case KOVASensor::LEVEL: return new KOVAMotionSensor();
		case KOVASensor::LOCATION: return new KOVALocationSensor();
		case KOVASensor::POINTER: return new KOVAPointerSensor();
		case KOVASensor::TOUCH: return new KOVATouchSensor();
		case KOVASensor::WHEEL: return new KOVAWheelSensor();
		case KOVASensor::OS: return new KOVAOsSensor();
		default: return nullptr;
	}
}

} // namespace

KOVAInputDevice::KOVAInputDevice() {
	RTTI_BEGIN(KOVAInputDevice)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAInputDevice::~KOVAInputDevice() {
	ReleaseSensors();
}

void KOVAInputDevice::ReleaseSensors() {
	for (uint32_t i = 0; i < mSensors.Size(); ++i) {
		KOVASensor* sensor = mSensors[i];
		mSensors[i] = nullptr;
		if (sensor) ReleaseHeldObject(sensor);
	}
	mSensors.Clear();
}

void KOVAInputDevice::SetSensorCount(uint32_t count) {
	ReleaseSensors();
	mSensors.Init(count);
	for (uint32_t i = 0; i < mSensors.Size(); ++i) mSensors[i] = nullptr;
}

void KOVAInputDevice::DefineSensor(uint32_t index, const char* name, uint32_t type) {
	if (index >= mSensors.Size()) return;
	KOVASensor* sensor = MakeSensor(type);
	if (!sensor) return;
	sensor->SetType(type);
	sensor->SetName(name);

	KOVASensor* old = mSensors[index];
	mSensors[index] = sensor;
	RetainHeldObject(sensor);
	if (old) ReleaseHeldObject(old);

	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	PushBoundUserdata(state);
	state.PushObject(sensor);
	lua_setfield(state, -2, sensor->GetName().c_str());
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAInputDevice
/// Area: Input
/// One input device the host defines, whose sensors are fields named by the host (on the desktop, KOVAInputMgr.device has ten: compass, level, location, touch and keyboard as on a phone, then pointer, mouseLeft, mouseRight, mouseMiddle and wheel). Scripts do not make devices: new() logs the not-supported message.
/// Made by: a field of KOVAInputMgr, such as KOVAInputMgr.device (new() only logs the no-new message)
void KOVAInputDevice::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "new", &KOVAMessageCatalog::RejectNew);
}

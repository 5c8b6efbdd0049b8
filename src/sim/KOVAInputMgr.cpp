// KOVAInputMgr.cpp: device and sensor slots; events are accepted only for an existing
// device whose sensor slot has the matching type.
#include <sim/KOVAInputMgr.h>

// Keeps a table of devices and their sensors and counts the events that match it. Set-up runs from
// the outside in: ReserveDevices, SetDevice, ReserveSensors, then SetSensor, since each later call
// silently does nothing when its slot is not there yet. After that, every Enqueue method asks
// Accepts and raises mPosted on a match.
KOVAInputMgr::KOVAInputMgr() {
	RTTI_BEGIN(KOVAInputMgr)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

void KOVAInputMgr::SetConfigurationName(const char* name) { mConfiguration = name ? name : ""; }

void KOVAInputMgr::ReserveDevices(uint8_t count) {
	// Clearing first makes every slot fresh; resize alone would keep the old names, flags and
	// sensors of the slots that remain.
	mDevices.clear();
	mDevices.resize(count);
}

void KOVAInputMgr::SetDevice(uint8_t device, const char* name) {
	if (device >= mDevices.size()) return;
	mDevices[device].mName = name ? name : "";
	// Only this flag opens the device to sensors and events. Calling again for the same slot
	// renames it and keeps its sensors.
	mDevices[device].mExists = true;
}

void KOVAInputMgr::ReserveSensors(uint8_t device, uint8_t count) {
	if (device >= mDevices.size() || !mDevices[device].mExists) return;
	mDevices[device].mSensors.clear();
	// New slots have type 0, which equals no type of the enum, so they match no event until
	// SetSensor.
	mDevices[device].mSensors.resize(count);
}

void KOVAInputMgr::SetSensor(uint8_t device, uint8_t sensor, const char* name, uint32_t type) {
	if (device >= mDevices.size() || !mDevices[device].mExists) return;
	Device& d = mDevices[device];
	if (sensor >= d.mSensors.size()) return;
	d.mSensors[sensor].mName = name ? name : "";
	d.mSensors[sensor].mType = type;
}

bool KOVAInputMgr::Accepts(uint8_t device, uint8_t sensor, uint32_t type) const {
	if (device >= mDevices.size() || !mDevices[device].mExists) return false;
	const Device& d = mDevices[device];
	// The bound is tested before the slot is read; a sensor of another type refuses the event.
	return sensor < d.mSensors.size() && d.mSensors[sensor].mType == type;
}

void KOVAInputMgr::EnqueueCompassEvent(uint8_t device, uint8_t sensor, float) {
	if (Accepts(device, sensor, COMPASS)) ++mPosted;
}

void KOVAInputMgr::EnqueueLevelEvent(uint8_t device, uint8_t sensor, float, float, float) {
	if (Accepts(device, sensor, LEVEL)) ++mPosted;
}

void KOVAInputMgr::EnqueueLocationEvent(uint8_t device, uint8_t sensor, double, double, double, float, float, float) {
	if (Accepts(device, sensor, LOCATION)) ++mPosted;
}

void KOVAInputMgr::EnqueueTouchEvent(uint8_t device, uint8_t sensor, int, bool, float, float) {
	if (Accepts(device, sensor, TOUCH)) ++mPosted;
}

void KOVAInputMgr::EnqueueTouchCancel(uint8_t device, uint8_t sensor) {
	if (Accepts(device, sensor, TOUCH)) ++mPosted;
}

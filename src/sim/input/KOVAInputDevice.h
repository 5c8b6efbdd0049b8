// KOVAInputDevice.h: one input device declared by the host: a name and a fixed set of
// sensor slots. Scripts find its sensors as fields of the device object.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/strings/STLString.h>
#include <core/containers/USLeanArray.h>
#include <cstdint>

class KOVASensor;

class KOVAInputDevice : public virtual KOVALuaObject {
	STLString mName;
	bool mActive = true;                 ///< nothing turns a device off yet
	USLeanArray<KOVASensor*> mSensors;   ///< held; slots may be empty

	void ReleaseSensors();

public:
	KOVA_DECL_LUA_FACTORY(KOVAInputDevice)

	KOVAInputDevice();
	~KOVAInputDevice() override;

	/// "new" is refused: devices are made by the input manager only.
	void FillClassTable(KOVALuaState& state) override;

	/// Makes a sensor of the class named by the type code in the slot (ignored for an
	/// index past the count or an unknown code), releases the one it replaces and
	/// publishes the new one as a field of this device under its name.
	void DefineSensor(uint32_t index, const char* name, uint32_t type);
	/// Replaces the sensor slots by count empty ones.
	void SetSensorCount(uint32_t count);
	/// The sensor in the slot, or null.
	KOVASensor* GetSensor(uint32_t index) const { return index < mSensors.Size() ? mSensors[index] : nullptr; }
	uint32_t GetSensorCount() const { return mSensors.Size(); }

	const STLString& GetName() const { return mName; }
	void SetName(const char* name) { mName = name ? name : ""; }
	bool IsActive() const { return mActive; }
};

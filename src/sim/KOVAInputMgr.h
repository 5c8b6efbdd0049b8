// KOVAInputMgr.h: the input manager: devices, their sensors and the queue of posted events.
#pragma once
#include <core/KOVAObjectBase.h>
#include <cstdint>
#include <string>
#include <vector>

// Holds the host's description of its input hardware as nested vectors, addressed by device and
// sensor index. The Reserve and Set methods build that table, and the Enqueue methods are checked
// against it through Accepts before they change the count.
class KOVAInputMgr : public virtual KOVAObjectBase {
public:
	struct Sensor { std::string mName; uint32_t mType = 0; };
	// A reserved slot stays non-existent, and refuses sensors and events, until SetDevice names
	// it.
	struct Device { std::string mName; bool mExists = false; std::vector<Sensor> mSensors; };

	/// Sensor type numbers.
	enum { COMPASS = 1, LEVEL = 4, LOCATION = 5, TOUCH = 7 };

private:
	std::string mConfiguration;
	std::vector<Device> mDevices;
	// Reserving devices or sensors again does not reset this count.
	uint32_t mPosted = 0;

	bool Accepts(uint8_t device, uint8_t sensor, uint32_t type) const;

public:
	KOVAInputMgr();
	const char* GetClassName() const override { return "KOVAInputMgr"; }

	void SetConfigurationName(const char* name);
	const std::string& GetConfigurationName() const { return mConfiguration; }
	// Drops all devices and their sensors, even when count is unchanged. With a uint8_t count
	// there are at most 255 devices, indexed 0 to 254.
	void ReserveDevices(uint8_t count);
	void SetDevice(uint8_t device, const char* name);
	void ReserveSensors(uint8_t device, uint8_t count);
	void SetSensor(uint8_t device, uint8_t sensor, const char* name, uint32_t type);

	void EnqueueCompassEvent(uint8_t device, uint8_t sensor, float heading);
	void EnqueueLevelEvent(uint8_t device, uint8_t sensor, float x, float y, float z);
	void EnqueueLocationEvent(uint8_t device, uint8_t sensor, double longitude, double latitude, double altitude,
	                          float hAccuracy, float vAccuracy, float speed);
	void EnqueueTouchEvent(uint8_t device, uint8_t sensor, int touchID, bool down, float x, float y);
	void EnqueueTouchCancel(uint8_t device, uint8_t sensor);

	// The reference shows the live table: a later ReserveDevices or ReserveSensors destroys the
	// elements a caller may still point to.
	const std::vector<Device>& GetDevices() const { return mDevices; }
	/// Events accepted so far.
	uint32_t GetPostedCount() const { return mPosted; }
};

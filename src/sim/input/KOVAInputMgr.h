// KOVAInputMgr.h: the input manager: the host's devices and sensors, and the byte queue
// that carries posted events (from any thread) to the sensors once per simulation step.
#pragma once
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/streams/USChunkedStream.h>
#include <core/containers/USLeanArray.h>
#include <cstdint>
#include <cstring>

class KOVAInputDevice;
class KOVASensor;

class KOVAInputMgr : public KOVAGlobalClass<KOVAInputMgr, KOVALuaObject> {
public:
	/// One queued record assembled on the stack, so that it reaches the queue in a single
	/// write: a record is queued whole or not at all.
	struct Record {
		static constexpr uint32_t MAX = 64;
		uint8_t mBytes[MAX];
		uint32_t mSize = 0;

		/// Appends a number in little-endian byte order (the engine runs little-endian).
		template <typename TYPE>
		void Put(TYPE value) {
			if (mSize + sizeof(TYPE) > MAX) return;
			memcpy(mBytes + mSize, &value, sizeof(TYPE));
			mSize += sizeof(TYPE);
		}
	};

	/// Chunk size of the event queue, in bytes.
	static constexpr uint32_t QUEUE_CHUNK_SIZE = 1024;

private:
	USChunkedStream mInput;                 ///< the queue; one cursor for writing and reading
	USChunkedStream mDeferred;              ///< posts made inside this manager's own drain
	USLeanArray<KOVAInputDevice*> mDevices; ///< held; slots may be empty
	bool mInputEnabled = true;
	double mEpoch;                          ///< device time 0 for this manager's time stamps

	void ReleaseDevices();
	KOVASensor* FindSensor(uint32_t device, uint32_t sensor) const;
	/// Takes the queue lock (unless this thread holds it inside a drain), checks the target
	/// and writes the header and the payload that fill() puts into the record.
	template <typename FILL>
	void Post(uint8_t device, uint8_t sensor, uint32_t type, FILL fill);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAInputMgr)

	KOVAInputMgr();
	~KOVAInputMgr() override;

	//----------------------------------------------------------------//
	// Configuration: main thread, by the host at start-up. Ignored when attempted from a
	// sensor callback (the drain is reading the devices).

	/// Stores the name as "configuration" in the KOVAInputMgr class table.
	void SetConfigName(const char* name);
	/// Replaces the devices by count empty slots.
	void SetDeviceCount(uint32_t count);
	/// Makes a device in the slot (ignored past the count), releases the one it replaces and
	/// stores it in the KOVAInputMgr class table under its name.
	void DefineDevice(uint32_t index, const char* name);
	void SetSensorCount(uint32_t device, uint32_t count);
	/// KOVAInputDevice::DefineSensor on the device in the slot, when there is one.
	void DefineSensor(uint32_t device, uint32_t index, const char* name, uint32_t type);
	/// False makes every post be dropped (not delayed).
	void SetInputEnabled(bool enabled);

	KOVAInputDevice* GetDevice(uint32_t index) const { return index < mDevices.Size() ? mDevices[index] : nullptr; }
	uint32_t GetDeviceCount() const { return mDevices.Size(); }

	//----------------------------------------------------------------//
	// Posting: any thread. An event for a missing device or sensor, a sensor of another
	// type, or while input is disabled is dropped silently. A post made inside a sensor
	// callback (on the thread that drains, holding the lock) is queued for the next drain.

	/// Whether a post to this device and sensor with this type code would be queued.
	/// The caller holds the queue lock.
	bool AcceptsEvent(uint32_t device, uint32_t sensor, uint32_t type) const;
	void QueueCompassEvent(uint8_t device, uint8_t sensor, float heading);
	void QueueLevelEvent(uint8_t device, uint8_t sensor, float x, float y, float z);
	void QueueLocationEvent(uint8_t device, uint8_t sensor, double longitude, double latitude, double altitude,
	                        float hAccuracy, float vAccuracy, float speed);
	/// Down true while the finger is on the screen; the device time is added.
	void QueueTouchEvent(uint8_t device, uint8_t sensor, uint32_t touchID, bool down, float x, float y);
	void QueueTouchCancel(uint8_t device, uint8_t sensor);
	/// Queues a record with a payload the caller assembled (for sensors whose events the
	/// host API does not write: buttons, keys, joysticks, pointers, wheels, OS events).
	void QueueRawEvent(uint8_t device, uint8_t sensor, uint32_t type, const void* payload, uint32_t size);

	/// Bytes waiting in the queue.
	uint32_t GetQueuedBytes();

	//----------------------------------------------------------------//
	// Draining: main thread, once per simulation step.

	/// Clears every sensor's per-frame state, then hands each queued record, in posting
	/// order, to its sensor (which calls its Lua callback) and empties the queue, all under
	/// the queue lock. A record naming a device or sensor that is gone, or a sensor of
	/// another type, cannot be measured: it and everything after it are dropped.
	void DrainEvents();
	void ClearSensorFrameState();
	/// Empties the queue without reading it: no sensor state changes, no callback runs
	/// (frames while the simulation is paused drop their input).
	void DiscardEvents();

	/// Seconds since this manager was made, from the engine's time source, as the touch
	/// records carry it. Kept relative so that a float still resolves milliseconds on a
	/// machine that has been up for months.
	float GetDeviceTime() const;
};

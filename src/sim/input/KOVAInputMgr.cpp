// KOVAInputMgr.cpp: device and sensor slots, the posting operations and the drain.
//
// One process-wide, non-recursive lock guards every manager's queue and device slots.
// The drain keeps it while the sensors' Lua callbacks run, so the thread that drains must
// never wait for it again: that thread remembers which manager it is draining, posts made
// from a callback go to a side queue that the drain appends once it has emptied the main
// one, and a nested drain or reconfiguration from a callback is refused.
#include <sim/input/KOVAInputMgr.h>
#include <sim/input/KOVAInputDevice.h>
#include <sim/input/KOVASensor.h>
#include <core/tasks/USLock.h>
#include <core/tasks/USTimeSource.h>

namespace {

// Constant-initialised, so it exists before any context and outlives them all.
USLock sQueueLock;

// The manager whose drain this thread is running (the thread then holds sQueueLock).
thread_local KOVAInputMgr* tDraining = nullptr;

struct DrainScope {
	explicit DrainScope(KOVAInputMgr* mgr) { tDraining = mgr; }
	~DrainScope() { tDraining = nullptr; }
};

/// Holds the queue lock for a scope unless this thread already holds it inside a drain.
class QueueLockScope {
	bool mLocked;

public:
	QueueLockScope() : mLocked(tDraining == nullptr) {
		if (mLocked) sQueueLock.Lock();
	}
	~QueueLockScope() {
		if (mLocked) sQueueLock.Unlock();
	}
	QueueLockScope(const QueueLockScope&) = delete;
	QueueLockScope& operator=(const QueueLockScope&) = delete;
};

} // namespace

KOVAInputMgr::KOVAInputMgr() {
	RTTI_BEGIN(KOVAInputMgr)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mInput.Reset(QUEUE_CHUNK_SIZE);
	mDeferred.Reset(QUEUE_CHUNK_SIZE);
	mEpoch = USTimeSource::Get().GetSeconds();
}

KOVAInputMgr::~KOVAInputMgr() {
	ReleaseDevices();
}

void KOVAInputMgr::ReleaseDevices() {
	for (uint32_t i = 0; i < mDevices.Size(); ++i) {
		KOVAInputDevice* device = mDevices[i];
		mDevices[i] = nullptr;
		if (device) ReleaseHeldObject(device);
	}
	mDevices.Clear();
}

float KOVAInputMgr::GetDeviceTime() const {
	return (float)(USTimeSource::Get().GetSeconds() - mEpoch);
}

//----------------------------------------------------------------//
// Configuration

/// Lua singleton: KOVAInputMgr
/// Area: Input
/// Holds the input devices the host defines, each as a field named by the host, and queues their events for the simulation to read at the start of each step.
/// Field: configuration: string: the name of the host's input configuration
/// Field: device: KOVADesktopDevice: the host's one input device; its sensors are its fields
void KOVAInputMgr::SetConfigName(const char* name) {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	PushClassTable(state);
	state.SetField(-1, "configuration", name ? name : "");
}

void KOVAInputMgr::SetDeviceCount(uint32_t count) {
	if (tDraining) return;
	QueueLockScope lock;
	ReleaseDevices();
	mDevices.Init(count);
	for (uint32_t i = 0; i < mDevices.Size(); ++i) mDevices[i] = nullptr;
}

void KOVAInputMgr::DefineDevice(uint32_t index, const char* name) {
	if (tDraining) return;
	KOVAInputDevice* device = nullptr;
	{
		QueueLockScope lock;
		if (index >= mDevices.Size()) return;
		device = new KOVAInputDevice();
		device->SetName(name);
		KOVAInputDevice* old = mDevices[index];
		mDevices[index] = device;
		RetainHeldObject(device);
		if (old) ReleaseHeldObject(old);
	}

	// Lua work outside the lock: nothing here touches the queue.
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	PushClassTable(state);
	state.PushObject(device);
	lua_setfield(state, -2, device->GetName().c_str());
}

void KOVAInputMgr::SetSensorCount(uint32_t device, uint32_t count) {
	if (tDraining) return;
	QueueLockScope lock;
	if (KOVAInputDevice* target = GetDevice(device)) target->SetSensorCount(count);
}

void KOVAInputMgr::DefineSensor(uint32_t device, uint32_t index, const char* name, uint32_t type) {
	if (tDraining) return;
	QueueLockScope lock;
	if (KOVAInputDevice* target = GetDevice(device)) target->DefineSensor(index, name, type);
}

void KOVAInputMgr::SetInputEnabled(bool enabled) {
	QueueLockScope lock;
	mInputEnabled = enabled;
}

//----------------------------------------------------------------//
// Posting

bool KOVAInputMgr::AcceptsEvent(uint32_t device, uint32_t sensor, uint32_t type) const {
	if (!mInputEnabled) return false;
	KOVAInputDevice* target = GetDevice(device);
	if (!target || !target->IsActive()) return false;
	KOVASensor* found = target->GetSensor(sensor);
	return found && found->GetType() == type;
}

KOVASensor* KOVAInputMgr::FindSensor(uint32_t device, uint32_t sensor) const {
	KOVAInputDevice* target = GetDevice(device);
	return target ? target->GetSensor(sensor) : nullptr;
}

template <typename FILL>
void KOVAInputMgr::Post(uint8_t device, uint8_t sensor, uint32_t type, FILL fill) {
	QueueLockScope lock;
	if (!AcceptsEvent(device, sensor, type)) return;
	Record record;
	record.Put<uint8_t>(device);
	record.Put<uint8_t>(sensor);
	record.Put<uint8_t>((uint8_t)type);
	fill(record);
	// Inside our own drain the main queue is being read: park the record until it is empty.
	USChunkedStream& queue = tDraining == this ? mDeferred : mInput;
	queue.WriteBytes(record.mBytes, record.mSize);
}

void KOVAInputMgr::QueueCompassEvent(uint8_t device, uint8_t sensor, float heading) {
	Post(device, sensor, KOVASensor::COMPASS, [&](Record& r) { r.Put<float>(heading); });
}

void KOVAInputMgr::QueueLevelEvent(uint8_t device, uint8_t sensor, float x, float y, float z) {
	Post(device, sensor, KOVASensor::LEVEL, [&](Record& r) {
		r.Put<float>(x);
		r.Put<float>(y);
		r.Put<float>(z);
	});
}

void KOVAInputMgr::QueueLocationEvent(uint8_t device, uint8_t sensor, double longitude, double latitude,
                                      double altitude, float hAccuracy, float vAccuracy, float speed) {
	Post(device, sensor, KOVASensor::LOCATION, [&](Record& r) {
		r.Put<double>(longitude);
		r.Put<double>(latitude);
		r.Put<double>(altitude);
		r.Put<float>(hAccuracy);
		r.Put<float>(vAccuracy);
		r.Put<float>(speed);
	});
}

void KOVAInputMgr::QueueTouchEvent(uint8_t device, uint8_t sensor, uint32_t touchID, bool down, float x, float y) {
	Post(device, sensor, KOVASensor::TOUCH, [&](Record& r) {
		r.Put<uint32_t>(down ? 0u : 2u);
		r.Put<uint32_t>(touchID);
		r.Put<float>(x);
		r.Put<float>(y);
		r.Put<float>(GetDeviceTime());
	});
}

void KOVAInputMgr::QueueTouchCancel(uint8_t device, uint8_t sensor) {
	Post(device, sensor, KOVASensor::TOUCH, [&](Record& r) { r.Put<uint32_t>(3u); });
}

void KOVAInputMgr::QueueRawEvent(uint8_t device, uint8_t sensor, uint32_t type, const void* payload, uint32_t size) {
	if (size > Record::MAX - 3) return;
	Post(device, sensor, type, [&](Record& r) {
		if (size) memcpy(r.mBytes + r.mSize, payload, size);
		r.mSize += size;
	});
}

uint32_t KOVAInputMgr::GetQueuedBytes() {
	QueueLockScope lock;
	return mInput.GetCursor();
}

//----------------------------------------------------------------//
// Draining

void KOVAInputMgr::ClearSensorFrameState() {
	for (uint32_t i = 0; i < mDevices.Size(); ++i) {
		KOVAInputDevice* device = mDevices[i];
		if (!device) continue;
		for (uint32_t j = 0; j < device->GetSensorCount(); ++j) {
			if (KOVASensor* sensor = device->GetSensor(j)) sensor->ClearFrameState();
		}
	}
}

void KOVAInputMgr::DrainEvents() {
	// A drain from inside a sensor callback would wait on the lock its own thread holds.
	if (tDraining) return;

	USLockGuard lock(sQueueLock);
	DrainScope scope(this);

	uint32_t end = mInput.GetCursor();
	ClearSensorFrameState();
	mInput.SetCursor(0);

	while (mInput.GetCursor() < end) {
		uint8_t header[3] = {0, 0, 0};
		mInput.ReadBytes(header, 3);
		KOVASensor* sensor = FindSensor(header[0], header[1]);
		// A record whose sensor has gone or changed type was written for another payload
		// layout: nothing after it can be framed, so the rest of the queue is dropped.
		if (!sensor || (uint8_t)sensor->GetType() != header[2]) break;
		sensor->ReadEvent(mInput);
	}

	mInput.SetCursor(0);
	uint32_t deferred = mDeferred.GetCursor();
	if (deferred) {
		mDeferred.SetCursor(0);
		mInput.WriteFrom(mDeferred, deferred);
		mDeferred.SetCursor(0);
	}
}

void KOVAInputMgr::DiscardEvents() {
	QueueLockScope lock;
	// Inside our own drain the main queue belongs to the drain; only the side queue goes.
	if (tDraining != this) mInput.SetCursor(0);
	mDeferred.SetCursor(0);
}

// KOVAAudioSampler.h: records from the microphone (an SDL capture device) into a small ring of
// slots; scripts poll the oldest captured slot with "read". Independent of the audio engine.
#pragma once
#include <sim/nodes/KOVANode.h>
#include <core/tasks/USLock.h>
#include <SDL.h>
#include <atomic>
#include <cstdint>
#include <vector>

class KOVAAudioSampler : public virtual KOVANode {
public:
	/// Sample forms of "read".
	enum Format {
		FORMAT_FLOAT,  ///< numbers, sample ÷ 32768
		FORMAT_CHAR,   ///< integers, sample ÷ 256 toward zero
		FORMAT_SHORT,  ///< the samples
		FORMAT_RAW,    ///< a string of host-order (little-endian) 16-bit samples
	};

private:
	uint32_t mSampleRate = 0;
	uint32_t mChannels = 0;
	uint32_t mSlotSize = 0;    ///< bytes per slot
	uint32_t mSlotCount = 0;

	// The ring. The capture thread publishes a full slot, and "read" takes one, under the ring
	// lock, each copying bytes in or out: a slot is never read while it is being written.
	USLock mRingLock;
	std::vector<std::vector<uint8_t>> mSlots;  ///< big-endian signed 16-bit, interleaved
	std::vector<uint32_t> mFilled;             ///< bytes held per slot; 0 = empty
	uint32_t mWriteIndex = 0;                  ///< the next slot the capture fills
	uint32_t mReadIndex = 0;                   ///< the next slot "read" looks at first

	// Capture-thread side: a slot's worth of bytes gathered from the device's callbacks.
	std::vector<uint8_t> mStaging;
	size_t mStagingFill = 0;

	SDL_AudioDeviceID mDevice = 0;
	bool mAudioStarted = false;            ///< holds a reference on SDL's audio subsystem
	std::atomic<bool> mRecording{false};
	bool mQueueReady = false;              ///< the device and ring are made

	/// SDL's capture callback.
	static void CaptureCallback(void* self, Uint8* stream, int len);
	/// Closes the device (no callback runs after this) and frees the ring.
	void CloseDevice();

	static int _setFrequency(lua_State* L);
	static int _setNumChannels(lua_State* L);
	static int _prepareBuffer(lua_State* L);
	static int _start(lua_State* L);
	static int _stop(lua_State* L);
	static int _pause(lua_State* L);
	static int _resume(lua_State* L);
	static int _read(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAAudioSampler)

	KOVAAudioSampler();
	/// Closes the device first, so no capture runs into freed slots.
	~KOVAAudioSampler() override;
	void FillMethodTable(KOVALuaState& state) override;

	void SetFrequency(uint32_t rate) { mSampleRate = rate; }
	void SetNumChannels(uint32_t channels) { mChannels = channels; }
	/// Opens the capture device and makes a ring of slots of seconds each ("bufsize:%d" with the
	/// slot size goes to the standard error stream). Failures print their text to standard
	/// output and stop where they happened.
	void PrepareBuffer(double seconds, uint32_t slots);
	/// False (and "AudioQueueStart failed") without a device.
	bool Start();
	void Stop();
	void Pause() { mRecording = false; }
	void Resume() { mRecording = true; }
	bool IsRecording() const { return mRecording.load(); }

	/// Capture thread: takes captured big-endian bytes; each slot-full is published into the
	/// ring while recording and dropped otherwise.
	void Capture(const uint8_t* bytes, size_t size);
	/// Takes the oldest captured slot's bytes (swapped to host order) into samples; false when
	/// every slot is empty.
	bool TakeSlot(std::vector<int16_t>& samples, size_t& byteCount);
	/// The format named, or false for an unknown name.
	static bool ParseFormat(const char* name, Format& format);

	uint32_t GetSlotSize() const { return mSlotSize; }
	uint32_t GetSlotCount() const { return mSlotCount; }
	bool IsPrepared() const { return mQueueReady; }
};

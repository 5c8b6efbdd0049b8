// KOVAAudioSampler.cpp: the capture device, the ring and "read". SDL delivers captured audio in
// small chunks; they are gathered into a slot-sized buffer, and each full one is published as
// one slot, so a slot always holds the seconds the script asked for.
#include <audio/capture/KOVAAudioSampler.h>
#include <core/log/KOVALogMgr.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

/// SDL frames per capture callback: about 20 ms (a power of two), so slots fill evenly and
/// closing the device never waits long for a callback in progress.
Uint16 CaptureChunkFrames(uint32_t rate) {
	uint32_t target = rate / 50;
	Uint16 frames = 1;
	while (frames < 4096 && frames * 2u <= target) frames *= 2;
	return frames;
}

void PrintFailure(const char* text) {
	printf("%s\n", text);
	fflush(stdout);
}

} // namespace

KOVAAudioSampler::KOVAAudioSampler() {
	RTTI_BEGIN(KOVAAudioSampler)
		RTTI_EXTEND(KOVANode)
	RTTI_END
}

KOVAAudioSampler::~KOVAAudioSampler() {
	CloseDevice();
}

void KOVAAudioSampler::CloseDevice() {
	mRecording = false;
	if (mDevice) {
		SDL_CloseAudioDevice(mDevice);  // waits for a running callback
		mDevice = 0;
	}
	if (mAudioStarted) {
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		mAudioStarted = false;
	}
	mQueueReady = false;
	USLockGuard guard(mRingLock);
	mSlots.clear();
	mFilled.clear();
	mWriteIndex = 0;
	mReadIndex = 0;
	mStaging.clear();
	mStagingFill = 0;
}

void KOVAAudioSampler::PrepareBuffer(double seconds, uint32_t slots) {
	CloseDevice();
	mSlotCount = slots;

	// The capture format: big-endian signed 16-bit, interleaved.
	uint32_t bytesPerFrame = 2 * mChannels;
	if (mSampleRate == 0 || mChannels == 0 || mChannels > 255 || slots == 0) {
		PrintFailure("AudioQueueNewInput failed");
		return;
	}
	// The engine's process keeps its own signal handling (SDL would swallow SIGINT and SIGTERM).
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		PrintFailure("AudioQueueNewInput failed");
		return;
	}
	mAudioStarted = true;
	SDL_AudioSpec want = {};
	want.freq = (int)std::min<uint32_t>(mSampleRate, 0x7FFFFFFF);
	want.format = AUDIO_S16MSB;
	want.channels = (Uint8)mChannels;
	want.samples = CaptureChunkFrames(mSampleRate);
	want.callback = CaptureCallback;
	want.userdata = this;
	SDL_AudioSpec have = {};
	mDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
	if (mDevice == 0) {
		PrintFailure("AudioQueueNewInput failed");
		return;
	}

	double frames = std::ceil(seconds * (double)mSampleRate);
	double slotSize = (double)bytesPerFrame * frames;
	if (!(slotSize >= 0.0) || slotSize * slots > (double)(1u << 30)) {
		PrintFailure("invalid arg?");
		return;
	}
	mSlotSize = (uint32_t)slotSize;
	fprintf(stderr, "bufsize:%d\n", (int)mSlotSize);

	{
		USLockGuard guard(mRingLock);
		mSlots.assign(slots, std::vector<uint8_t>(mSlotSize));
		mFilled.assign(slots, 0);
		mStaging.assign(mSlotSize, 0);
	}
	mQueueReady = true;
}

bool KOVAAudioSampler::Start() {
	if (!mDevice || !mQueueReady) {
		PrintFailure("AudioQueueStart failed");
		return false;
	}
	SDL_PauseAudioDevice(mDevice, 0);
	mRecording = true;
	return true;
}

void KOVAAudioSampler::Stop() {
	mRecording = false;
	if (!mDevice) return;
	SDL_PauseAudioDevice(mDevice, 1);
	// A stopped queue drops what it had gathered: the next start begins a fresh slot.
	SDL_LockAudioDevice(mDevice);
	mStagingFill = 0;
	SDL_UnlockAudioDevice(mDevice);
}

void KOVAAudioSampler::CaptureCallback(void* self, Uint8* stream, int len) {
	((KOVAAudioSampler*)self)->Capture(stream, len > 0 ? (size_t)len : 0);
}

void KOVAAudioSampler::Capture(const uint8_t* bytes, size_t size) {
	if (mSlotSize == 0 || mStaging.size() < mSlotSize) return;
	while (size > 0) {
		size_t n = std::min(size, (size_t)mSlotSize - mStagingFill);
		memcpy(mStaging.data() + mStagingFill, bytes, n);
		mStagingFill += n;
		bytes += n;
		size -= n;
		if (mStagingFill < mSlotSize) break;
		mStagingFill = 0;
		if (!mRecording) continue;  // paused: captured, then dropped
		USLockGuard guard(mRingLock);
		if (mSlots.empty()) return;
		memcpy(mSlots[mWriteIndex].data(), mStaging.data(), mSlotSize);
		mFilled[mWriteIndex] = mSlotSize;
		mWriteIndex = (mWriteIndex + 1) % (uint32_t)mSlots.size();
	}
}

bool KOVAAudioSampler::TakeSlot(std::vector<int16_t>& samples, size_t& byteCount) {
	USLockGuard guard(mRingLock);
	uint32_t count = (uint32_t)mSlots.size();
	for (uint32_t i = 0; i < count; ++i) {
		uint32_t c = (mReadIndex + i) % count;
		uint32_t d = mFilled[c];
		if (d == 0) continue;
		const uint8_t* in = mSlots[c].data();
		samples.resize(d / 2);
		for (size_t k = 0; k < samples.size(); ++k) {
			samples[k] = (int16_t)(uint16_t)((in[2 * k] << 8) | in[2 * k + 1]);
		}
		byteCount = d;
		mFilled[c] = 0;
		mReadIndex = (mReadIndex + 1) % count;
		return true;
	}
	return false;
}

bool KOVAAudioSampler::ParseFormat(const char* name, Format& format) {
	if (!name) return false;
	if (strcmp(name, "float") == 0) format = FORMAT_FLOAT;
	else if (strcmp(name, "char") == 0) format = FORMAT_CHAR;
	else if (strcmp(name, "short") == 0) format = FORMAT_SHORT;
	else if (strcmp(name, "raw") == 0) format = FORMAT_RAW;
	else return false;
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAAudioSampler : KOVANode
/// Area: Audio
/// Records from the default microphone into a ring of slots of signed 16-bit samples, which the
/// script reads one slot at a time, oldest first.
/// Made by: KOVAAudioSampler.new()
/// Example:
///     local mic = KOVAAudioSampler.new()
///     mic:setFrequency(22050)
///     mic:setNumChannels(1)
///     mic:prepareBuffer(0.5, 4)
///     mic:start()
///     -- later, each frame:
///     local samples = mic:read("float")

void KOVAAudioSampler::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"pause", _pause},
		{"prepareBuffer", _prepareBuffer},
		{"read", _read},
		{"resume", _resume},
		{"setFrequency", _setFrequency},
		{"setNumChannels", _setNumChannels},
		{"start", _start},
		{"stop", _stop},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sampler:setFrequency(rate: integer) -> nil
/// The recording sample rate in Hz, used by the next prepareBuffer.
/// Param: rate: the recording sample rate, in Hz
int KOVAAudioSampler::_setFrequency(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAudioSampler, "UN")
	self->SetFrequency(state.GetUInt(2, 44100));
	return 0;
}

/// Lua: sampler:setNumChannels(channels: integer) -> nil
/// The number of recorded channels (1 to 255), used by the next prepareBuffer.
/// Param: channels: the number of channels to record, 1 to 255
int KOVAAudioSampler::_setNumChannels(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAudioSampler, "UN")
	self->SetNumChannels(state.GetUInt(2, 2));
	return 0;
}

/// Lua: sampler:prepareBuffer(secondsPerSlot: number, slots: integer) -> nil
/// Opens the microphone and makes a ring of slots of that many seconds each, dropping what was
/// recorded. Failures print "AudioQueueNewInput failed" (no microphone, bad settings) or
/// "invalid arg?" (a ring over 1 GiB) to standard output.
/// Param: secondsPerSlot: the length of each slot, in seconds
/// Param: slots: the number of slots in the ring
int KOVAAudioSampler::_prepareBuffer(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAudioSampler, "UNN")
	self->PrepareBuffer(state.GetFloat(2, 1.0f), state.GetUInt(3, 5));
	return 0;
}

/// Lua: sampler:start() -> nil
/// Starts recording; prints "AudioQueueStart failed" when prepareBuffer did not succeed.
int KOVAAudioSampler::_start(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAudioSampler, "U")
	self->Start();
	return 0;
}

/// Lua: sampler:stop() -> nil
/// Stops recording and drops the partly filled slot; full slots stay readable.
int KOVAAudioSampler::_stop(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAudioSampler, "U")
	self->Stop();
	return 0;
}

/// Lua: sampler:pause() -> nil
/// Stops keeping what the microphone captures; the device keeps running.
int KOVAAudioSampler::_pause(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAudioSampler, "U")
	self->Pause();
	return 0;
}

/// Lua: sampler:resume() -> nil
/// Keeps captured audio again after pause.
int KOVAAudioSampler::_resume(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAudioSampler, "U")
	self->Resume();
	return 0;
}

/// Lua: sampler:read([format: string = "float"]) -> samples: number[]|string|nil
/// Takes the oldest full slot: "float" gives numbers (sample ÷ 32768), "short" integers, "char"
/// integers (sample ÷ 256), "raw" a string of 16-bit little-endian samples. nil when no slot is
/// full or the format is unknown (which takes nothing).
/// Param: format: the result's kind, "float", "short", "char" or "raw"; absent means "float"
/// Return: samples: an array of samples, or a string for "raw"; nil when no slot is full or the format is unknown
int KOVAAudioSampler::_read(lua_State* L) {
	KOVA_LUA_SETUP(KOVAAudioSampler, "U")
	Format format;
	std::vector<int16_t> samples;
	size_t bytes = 0;
	if (!ParseFormat(state.GetString(2, "float"), format) || !self->TakeSlot(samples, bytes)) {
		state.PushNil();
		return 1;
	}

	if (format == FORMAT_RAW) {
		state.PushLString(samples.data(), samples.size() * sizeof(int16_t));
		return 1;
	}
	lua_createtable(L, (int)samples.size(), 0);
	for (size_t i = 0; i < samples.size(); ++i) {
		int16_t s = samples[i];
		switch (format) {
			case FORMAT_FLOAT: lua_pushnumber(L, s / 32768.0); break;
			case FORMAT_CHAR: lua_pushinteger(L, s / 256); break;
			default: lua_pushinteger(L, s); break;
		}
		lua_rawseti(L, -2, (int)(i + 1));
	}
	return 1;
}

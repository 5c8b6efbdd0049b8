// KOVAOrvoSampleBuffer.cpp: filling, reading and decoding sample blocks. Every write is bounded
// by the samples held and by the bytes a script actually passed.
#include <audio/lua/KOVAOrvoSampleBuffer.h>
#include <audio/sounds/Sound.h>
#include <core/log/KOVALogMgr.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

KOVAOrvoSampleBuffer::KOVAOrvoSampleBuffer() {
	RTTI_BEGIN(KOVAOrvoSampleBuffer)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAOrvoSampleBuffer::~KOVAOrvoSampleBuffer() {}

size_t KOVAOrvoSampleBuffer::SampleCount() const {
	if (!mSamples) return 0;
	return std::min(mSamples->size(), (size_t)mInfo.mChannels * mInfo.mFrames);
}

bool KOVAOrvoSampleBuffer::Load(const char* path) {
	ORVO::SoundInfo info;
	float* samples = nullptr;
	if (!ORVO::Sound::decode(path, info, &samples)) return false;
	auto block = std::make_shared<std::vector<float>>(samples, samples + (size_t)info.mChannels * info.mFrames);
	delete[] samples;
	mSamples = std::move(block);
	mInfo = info;
	return true;
}

bool KOVAOrvoSampleBuffer::Prepare(uint32_t channels, uint32_t frames, double sampleRate) {
	if ((uint64_t)channels * frames > MAX_SAMPLES) return false;
	mSamples = std::make_shared<std::vector<float>>((size_t)channels * frames, 0.0f);
	mInfo.mBitsPerSample = 32;
	mInfo.mChannels = channels;
	mInfo.mFrames = frames;
	mInfo.mSampleRate = sampleRate;
	mInfo.mLength = (double)frames / sampleRate;
	return true;
}

size_t KOVAOrvoSampleBuffer::SetData(const std::vector<float>& values, int64_t start) {
	float* samples = GetSamples();
	size_t total = SampleCount();
	// Unsigned arithmetic: start may be anywhere in the 64-bit range.
	uint64_t skip = start < 1 ? 1u - (uint64_t)start : 0;   // values before sample 0
	uint64_t first = start > 1 ? (uint64_t)start - 1u : 0;  // sample the first kept value lands on
	size_t written = 0;
	for (uint64_t i = skip; i < values.size() && first + (i - skip) < total; ++i) {
		samples[first + (i - skip)] = values[i];
		++written;
	}
	return written;
}

size_t KOVAOrvoSampleBuffer::SetRawData(const void* bytes, size_t size, size_t byteLength, int64_t start) {
	float* samples = GetSamples();
	size_t total = SampleCount();
	size_t first = start > 1 ? (size_t)(start - 1) : 0;
	if (!samples || !bytes || first >= total || byteLength < 2) return 0;
	size_t n = std::min({byteLength / 2, size / 2, total - first});
	const unsigned char* in = (const unsigned char*)bytes;
	for (size_t i = 0; i < n; ++i) {
		int16_t sample;
		memcpy(&sample, in + 2 * i, sizeof(sample));
		samples[first + i] = (float)sample / 32767.0f;
	}
	return n;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAOrvoSampleBuffer
/// Area: Audio
/// A block of 32-bit float samples, interleaved by channel: decoded from a file, or prepared
/// empty and written by the script, then played by KOVAOrvoSound:load(buffer).
/// Made by: KOVAOrvoSampleBuffer.new()
/// Example:
///     local buffer = KOVAOrvoSampleBuffer.new()
///     buffer:prepareBuffer(1, 44100, 44100)
///     local wave = {}
///     for i = 1, 44100 do wave[i] = 0.3 * math.sin(i * 440 * 2 * math.pi / 44100) end
///     buffer:setData(wave, 1)
///     local sound = KOVAOrvoSound.new()
///     sound:load(buffer)
///     sound:play()

void KOVAOrvoSampleBuffer::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getData", _getData},
		{"getInfo", _getInfo},
		{"load", _load},
		{"prepareBuffer", _prepareBuffer},
		{"setData", _setData},
		{"setRawData", _setRawData},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: buffer:load(path: string) -> nil
/// Decodes a whole sound file into the buffer; on failure prints "error creating sample buffer"
/// to standard output and keeps the samples it had.
/// Param: path: the sound file's path
int KOVAOrvoSampleBuffer::_load(lua_State* L) {
	KOVA_LUA_SETUP(KOVAOrvoSampleBuffer, "US")
	if (!self->Load(state.GetString(2, ""))) {
		printf("error creating sample buffer\n");
		fflush(stdout);
	}
	return 0;
}

/// Lua: buffer:getInfo() -> bits: integer, channels: integer, frames: integer, sampleRate: number, length: number
/// The format: bits per sample, channel count, frames, sample rate in Hz and length in seconds.
/// Return: bits: the bits per sample
/// Return: channels: the number of channels
/// Return: frames: the number of frames (samples per channel)
/// Return: sampleRate: the sample rate, in Hz
/// Return: length: the length, in seconds
int KOVAOrvoSampleBuffer::_getInfo(lua_State* L) {
	KOVA_LUA_SETUP(KOVAOrvoSampleBuffer, "U")
	const ORVO::SoundInfo& info = self->mInfo;
	state.PushUInt(info.mBitsPerSample);
	state.PushUInt(info.mChannels);
	state.PushUInt(info.mFrames);
	state.PushDouble(info.mSampleRate);
	state.PushDouble(info.mLength);
	return 5;
}

/// Lua: buffer:getData() -> samples: number[]
/// A new table of all samples (channels × frames, interleaved) at keys 1 to n.
/// Return: samples: a new array of every sample, channels interleaved, usually -1 to 1
int KOVAOrvoSampleBuffer::_getData(lua_State* L) {
	KOVA_LUA_SETUP(KOVAOrvoSampleBuffer, "U")
	size_t count = self->SampleCount();
	const float* samples = self->GetSamples();
	lua_createtable(L, (int)std::min<size_t>(count, 0x7FFFFFFF), 0);
	for (size_t i = 0; i < count; ++i) {
		lua_pushnumber(L, samples[i]);
		lua_rawseti(L, -2, (int)(i + 1));
	}
	return 1;
}

/// Lua: buffer:setData(values: number[], startIndex: integer) -> nil
/// Writes the table's values (array part first, in order) to consecutive samples from
/// startIndex (1-based); values that are not numbers write 0, and writing stops at the last sample.
/// Param: values: the samples to write, usually -1 to 1; non-numbers write 0
/// Param: startIndex: the sample the first value goes to, from 1; below 1 skips as many leading values
int KOVAOrvoSampleBuffer::_setData(lua_State* L) {
	KOVA_LUA_SETUP(KOVAOrvoSampleBuffer, "UTN")
	int64_t start = state.GetSaturated<int64_t>(3, 1);
	size_t room = self->SampleCount();
	uint64_t skip = start < 1 ? 1u - (uint64_t)start : 0;
	uint64_t first = start > 1 ? (uint64_t)start - 1u : 0;
	size_t limit = first < room ? room - first + skip : skip;

	std::vector<float> values;
	int top = state.Top();
	int iterator = state.BeginTableIteration(2);
	while (values.size() < limit && state.NextTableEntry(iterator)) {
		values.push_back(lua_type(L, -1) == LUA_TNUMBER ? (float)lua_tonumber(L, -1) : 0.0f);
	}
	state.SetTop(top);  // a walk that stopped early leaves its key and value behind
	self->SetData(values, start);
	return 0;
}

/// Lua: buffer:setRawData(bytes: string, byteLength: integer, startIndex: integer) -> nil
/// Reads byteLength ÷ 2 signed 16-bit little-endian samples from bytes (at most as many as the
/// string holds) and writes each ÷ 32767 from sample startIndex on.
/// Param: bytes: the samples, signed 16-bit little-endian
/// Param: byteLength: the number of bytes to read from bytes
/// Param: startIndex: the sample the first value goes to, from 1
int KOVAOrvoSampleBuffer::_setRawData(lua_State* L) {
	KOVA_LUA_SETUP(KOVAOrvoSampleBuffer, "USNN")
	size_t size = 0;
	const char* bytes = state.GetLString(2, &size);
	self->SetRawData(bytes, size, state.GetSaturated<size_t>(3, 0), state.GetSaturated<int64_t>(4, 1));
	return 0;
}

/// Lua: buffer:prepareBuffer(channels: integer, frames: integer, sampleRate: number) -> nil
/// Replaces the samples with channels × frames zeros at a sample rate in Hz; a buffer too large
/// is refused with "sample buffer too large" on standard output.
/// Param: channels: the number of channels
/// Param: frames: the number of frames (samples per channel)
/// Param: sampleRate: the sample rate, in Hz
int KOVAOrvoSampleBuffer::_prepareBuffer(lua_State* L) {
	KOVA_LUA_SETUP(KOVAOrvoSampleBuffer, "UNNN")
	if (!self->Prepare(state.GetUInt(2, 1), state.GetUInt(3, 0), state.GetDouble(4, 44100.0))) {
		printf("sample buffer too large\n");
		fflush(stdout);
	}
	return 0;
}

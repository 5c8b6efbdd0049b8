// KOVAOrvoSampleBuffer.h: a block of float samples (interleaved by channel) that scripts fill,
// read, decode files into and play. Sounds made from it read the samples in place and share
// them, so replacing the samples never frees memory a sound still plays.
#pragma once
#include <audio/sources/SoundInfo.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <memory>
#include <vector>

class KOVAOrvoSampleBuffer : public virtual KOVALuaObject {
	std::shared_ptr<std::vector<float>> mSamples;  ///< null until loaded or prepared
	ORVO::SoundInfo mInfo;

	static int _load(lua_State* L);
	static int _getInfo(lua_State* L);
	static int _getData(lua_State* L);
	static int _setData(lua_State* L);
	static int _setRawData(lua_State* L);
	static int _prepareBuffer(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAOrvoSampleBuffer)

	/// The most samples a buffer holds (all channels): 1 GiB of floats.
	static constexpr uint64_t MAX_SAMPLES = (uint64_t)1 << 28;

	KOVAOrvoSampleBuffer();
	~KOVAOrvoSampleBuffer() override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Decodes the whole file into the samples and info; false (nothing changes) when it cannot.
	bool Load(const char* path);
	/// channels × frames zeros; info: 32 bits, channels, frames, rate, frames ÷ rate seconds.
	/// False (nothing changes) above MAX_SAMPLES.
	bool Prepare(uint32_t channels, uint32_t frames, double sampleRate);
	/// Writes values[i] at sample start - 1 + i (start counts from 1), never outside the
	/// samples; returns the count written.
	size_t SetData(const std::vector<float>& values, int64_t start);
	/// Converts byteLength ÷ 2 signed 16-bit host-order samples (÷ 32767) into the samples from
	/// index start (from 1), bounded by the samples and by size, the bytes actually given.
	size_t SetRawData(const void* bytes, size_t size, size_t byteLength, int64_t start);

	const ORVO::SoundInfo& GetInfo() const { return mInfo; }
	/// channels × frames, or 0 without samples.
	size_t SampleCount() const;
	float* GetSamples() { return mSamples ? mSamples->data() : nullptr; }
	/// The samples, shared with whoever plays them.
	std::shared_ptr<std::vector<float>> ShareSamples() const { return mSamples; }
};

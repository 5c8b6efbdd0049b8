// KOVARenderMgr.h: the render manager singleton: one render per host frame. It renders the
// frame buffers scripts listed in its buffer table, then the device's default frame buffer;
// counts the renders (the age stamp of GPU resources) and measures the render frame rate.
#pragma once
#include <core/lua/KOVALuaRef.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/registry/KOVAGlobalClass.h>
#include <cstdint>

class KOVARenderMgr : public KOVAGlobalClass<KOVARenderMgr, KOVALuaObject> {
public:
	static constexpr uint32_t FRAME_SAMPLES = 30;

private:
	uint32_t mLastDrawCount = 0;
	uint32_t mRenderCounter = 0;
	double mRenderDuration = 1.0 / 60.0;  ///< real seconds (monotonic clock) the last render took
	double mRenderDurationTotal = 0.0;
	double mLastFrameTime;
	float mFrameRate = 0.0f;
	float mFrameRateSamples[FRAME_SAMPLES] = {};
	uint32_t mFrameRateIdx = 0;
	KOVALuaRef mBufferTable;  ///< strong

	static int _getBufferTable(lua_State* L);
	static int _getPerformanceDrawCount(lua_State* L);
	static int _setBufferTable(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVARenderMgr)

	KOVARenderMgr();
	~KOVARenderMgr() override;
	void FillClassTable(KOVALuaState& state) override;

	/// One frame: the listed frame buffers, then the default one.
	void Render();
	/// Renders every frame buffer of the list at idx (see KOVARenderTableWalk_private.h).
	void RenderBufferTable(KOVALuaState& state, int idx);
	/// One sample of 1 / (time since the previous sample) into the 30-sample ring.
	void SampleFrameRate();

	/// Renders so far; GPU resources stamp it at each bind.
	uint32_t GetRenderCounter() const { return mRenderCounter; }
	/// Renders per second: the mean of the 30 samples.
	float GetPerformance() const { return mFrameRate; }
	uint32_t GetPerformanceDrawCount() const { return mLastDrawCount; }
	/// Seconds the last render took, and all renders together.
	double GetRenderDuration() const { return mRenderDuration; }
	double GetRenderDurationTotal() const { return mRenderDurationTotal; }
};

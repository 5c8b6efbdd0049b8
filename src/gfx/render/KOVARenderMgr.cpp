// KOVARenderMgr.cpp: one frame of the current context, the frame-rate ring, and the render
// manager's Lua functions. Times come from the installed time source, so a test or a
// deterministic run sees the frame rate of its own clock.
#include <gfx/render/KOVARenderMgr.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/render/KOVARenderTableWalk_private.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <core/tasks/USClock.h>
#include <core/tasks/USTimeSource.h>

KOVARenderMgr::KOVARenderMgr() : mLastFrameTime(USTimeSource::Get().GetSeconds()) {
	RTTI_BEGIN(KOVARenderMgr)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVARenderMgr::~KOVARenderMgr() {}

void KOVARenderMgr::SampleFrameRate() {
	double now = USTimeSource::Get().GetSeconds();
	double delta = now - mLastFrameTime;
	mLastFrameTime = now;
	if (!(delta > 0.0)) return;
	mFrameRateSamples[mFrameRateIdx] = (float)(1.0 / delta);
	mFrameRateIdx = (mFrameRateIdx + 1) % FRAME_SAMPLES;
	float sum = 0.0f;
	for (float sample : mFrameRateSamples) sum += sample;
	mFrameRate = sum / (float)FRAME_SAMPLES;
}

void KOVARenderMgr::Render() {
	SampleFrameRate();
	double start = USClock::GetSeconds();
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (device) device->ResetDrawCount();

	if (!mBufferTable.IsEmpty()) {
		KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
		if (runtime && runtime->IsOpen()) {
			KOVALuaStateGuard state = runtime->AcquireState();
			if (mBufferTable.Push(state)) RenderBufferTable(state, -1);
		}
	}
	if (device && device->GetDefaultFrameBuffer()) device->GetDefaultFrameBuffer()->Render();

	mLastDrawCount = device ? device->GetDrawCount() : 0;
	++mRenderCounter;
	mRenderDuration = USClock::GetSeconds() - start;
	mRenderDurationTotal += mRenderDuration;
}

void KOVARenderMgr::RenderBufferTable(KOVALuaState& state, int idx) {
	KOVARenderTableWalk::Walk<KOVAFrameBuffer>(state, idx, [](KOVAFrameBuffer& frameBuffer) { frameBuffer.Render(); });
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua singleton: KOVARenderMgr
/// Area: Graphics
/// Renders each frame: the frame buffers of its buffer table first (off-screen targets), then the screen's frame buffer.
void KOVARenderMgr::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getBufferTable", _getBufferTable},
		{"getPerformanceDrawCount", _getPerformanceDrawCount},
		{"setBufferTable", _setBufferTable},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVARenderMgr.getBufferTable() -> bufferTable: table?
/// Returns the buffer table set, or nil when none.
/// Return: bufferTable: the table of frame buffers set; nil when none is set
int KOVARenderMgr::_getBufferTable(lua_State* L) {
	KOVALuaState state(L);
	KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>();
	if (!renderMgr) return 0;
	renderMgr->mBufferTable.Push(state);
	return 1;
}

/// Lua: KOVARenderMgr.getPerformanceDrawCount() -> count: integer
/// Returns the number of draw calls the vertex batch made in the last frame, all frame buffers
/// together: one for every 409 quads of sprites at most (the batch's 32 KB of four 20-byte
/// corners a quad), more where the texture, shader or blend changes. A mesh draws its buffers
/// at once, not through the batch, and is not counted.
/// Return: count: the batch's draw calls of the last frame, all frame buffers together (meshes not counted)
int KOVARenderMgr::_getPerformanceDrawCount(lua_State* L) {
	KOVALuaState state(L);
	KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>();
	state.PushUInt(renderMgr ? renderMgr->mLastDrawCount : 0);
	return 1;
}

/// Lua: KOVARenderMgr.setBufferTable([bufferTable: table]) -> nil
/// Sets the frame buffers (nested tables allowed) rendered each frame before the screen's, such as KOVAFrameBufferTexture targets; nil renders only the screen. The screen's frame buffer is rendered after the table anyway: listed in it too, it is drawn twice a frame.
/// Param: bufferTable: the frame buffers rendered before the screen's, nested tables allowed; nil or absent renders only the screen
int KOVARenderMgr::_setBufferTable(lua_State* L) {
	KOVALuaState state(L);
	KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>();
	if (renderMgr) renderMgr->mBufferTable.AssignStrong(state, 1);
	return 0;
}

// KOVAGfxSubsystem.cpp: the graphics singletons and classes, and what graphics runs in a
// context's frame: the image loader's hand-back after the steps, the texture-memory and
// render-time figures, and frame-buffer resizes asked for by scripts.
#include <gfx/KOVAGfxSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/draw/KOVADebugLines.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/render/KOVARenderMgr.h>
#include <gfx/vertex/KOVAIndexBuffer.h>
#include <gfx/vertex/KOVAVertexBuffer.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/viewport/KOVAScissorRect.h>
#include <gfx/viewport/KOVAViewport.h>
#include <gfx/textures/KOVAFrameBufferTexture.h>
#include <gfx/textures/KOVAImageTexture.h>
#include <gfx/textures/KOVAMultiTexture.h>
#include <gfx/textures/KOVATexture.h>
#include <gfx/textures/KOVATextureList.h>

namespace {

// Describes graphics to the engine as one subsystem record: singletons, published classes and a
// pair of context callbacks. Initialising a context starts the image loader and registers this
// file's functions with the current frame hooks; finalising it stops the loader. The query and
// resize functions look their singleton up on each call instead of keeping a pointer, so they hold
// no state of their own.
void FinishImageLoads(void*) {
	KOVAImage::FinishAsyncLoads();
}

double TextureMemory(void*) {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	// A null lookup reports 0 bytes, so the query still has an answer without a device.
	return device ? (double)device->GetTextureMemoryUsage() : 0.0;
}

double RenderPerformance(void*) {
	KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>();
	// As with the memory query, no render manager means a figure of 0.
	return renderMgr ? renderMgr->GetPerformance() : 0.0;
}

void SetBufferSize(void*, uint32_t width, uint32_t height) {
	// A resize request is dropped when there is no device to take it.
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->SetBufferSize(width, height);
}

void InitContext() {
	KOVAImage::StartAsyncLoader();
	// The hooks are used without a null check, so a current KOVAFrameHooks must exist before a
	// context is initialised.
	KOVAFrameHooks* hooks = KOVAFrameHooks::Current();
	hooks->Add(KOVAFrameHooks::AFTER_STEPS, FinishImageLoads);
	hooks->SetQuery(KOVAFrameHooks::QUERY_TEXTURE_MEMORY, TextureMemory);
	hooks->SetQuery(KOVAFrameHooks::QUERY_RENDER_PERFORMANCE, RenderPerformance);
	hooks->SetBufferSizeHandler(SetBufferSize);
}

void FinalizeContext() {
	KOVAImage::StopAsyncLoader();
}

} // namespace

const KOVASubsystem& KOVAGfxSubsystem() {
	// The lambda runs once, on the first call; later calls return a reference to the same record,
	// which lives until the process exits.
	static const KOVASubsystem gfx = [] {
		KOVASubsystem sub;
		sub.mName = "gfx";
		// KOVAVertexFormatMgr is the one singleton here without an entry in mClasses below.
		sub.mSingletons = {
			{3, "KOVAGfxDevice", KOVAAffirmSingleton<KOVAGfxDevice>},
			{11, "KOVAVertexFormatMgr", KOVAAffirmSingleton<KOVAVertexFormatMgr>},
			{12, "KOVAShaderMgr", KOVAAffirmSingleton<KOVAShaderMgr>},
			{13, "KOVADraw", KOVAAffirmSingleton<KOVADraw>},
			{14, "KOVADebugLines", KOVAAffirmSingleton<KOVADebugLines>},
			{17, "KOVARenderMgr", KOVAAffirmSingleton<KOVARenderMgr>},
		};
		// Classes that also appear in mSingletons go through KOVAPublishSingleton, the others
		// through KOVAPublishFactory; a new entry should keep to that split.
		sub.mClasses = {
			{21, "KOVADebugLines", KOVAPublishSingleton<KOVADebugLines>},
			{24, "KOVADraw", KOVAPublishSingleton<KOVADraw>},
			{34, "KOVAFrameBuffer", KOVAPublishFactory<KOVAFrameBuffer>},
			{35, "KOVAFrameBufferTexture", KOVAPublishFactory<KOVAFrameBufferTexture>},
			{36, "KOVAGfxDevice", KOVAPublishSingleton<KOVAGfxDevice>},
			{46, "KOVAImage", KOVAPublishFactory<KOVAImage>},
			{47, "KOVAImageTexture", KOVAPublishFactory<KOVAImageTexture>},
			{48, "KOVAIndexBuffer", KOVAPublishFactory<KOVAIndexBuffer>},
			{62, "KOVAMultiTexture", KOVAPublishFactory<KOVAMultiTexture>},
			{63, "KOVATextureList", KOVAPublishFactory<KOVATextureList>},
			{80, "KOVARenderMgr", KOVAPublishSingleton<KOVARenderMgr>},
			{81, "KOVAScissorRect", KOVAPublishFactory<KOVAScissorRect>},
			{85, "KOVAShader", KOVAPublishFactory<KOVAShader>},
			{86, "KOVAShaderMgr", KOVAPublishSingleton<KOVAShaderMgr>},
			{99, "KOVATexture", KOVAPublishFactory<KOVATexture>},
			{104, "KOVAVertexBuffer", KOVAPublishFactory<KOVAVertexBuffer>},
			{105, "KOVAVertexFormat", KOVAPublishFactory<KOVAVertexFormat>},
			{106, "KOVAViewport", KOVAPublishFactory<KOVAViewport>},
		};
		sub.mInitContext = InitContext;
		sub.mFinalizeContext = FinalizeContext;
		return sub;
	}();
	return gfx;
}

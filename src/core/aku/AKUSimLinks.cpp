// AKUSimLinks.cpp: connects the simulation to what it calls in the layers above it (the
// host API's callbacks and frame-timing switch, the HTTP pump, the image loader and the
// graphics singletons), which the simulation library cannot link to.
#include <core/aku/AKU.h>
#include <core/aku/AKU_private.h>
#include <core/data/KOVADataBuffer.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/KOVAGfxDevice.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/KOVARenderMgr.h>
#include <services/KOVAUrlMgrCurl.h>
#include <sim/loop/KOVASim.h>

namespace {

void PumpTransfers() {
	if (KOVAUrlMgrCurl* urlMgr = KOVAGlobals::GetGlobal<KOVAUrlMgrCurl>()) urlMgr->Process();
}

void SetBufferSize(uint32_t width, uint32_t height) {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->SetBufferSize(width, height);
}

uint32_t GetTextureMemory() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	return device ? device->GetTextureMemory() : 0;
}

// Data buffers deliver their asynchronous loads and saves through the simulation's subscriber.
KOVATaskSubscriber* GetSimTaskSubscriber() {
	KOVASim* sim = KOVAGlobals::GetGlobal<KOVASim>();
	return sim ? sim->GetTaskSubscriber() : nullptr;
}

float GetRenderPerformance() {
	KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>();
	return renderMgr ? renderMgr->GetPerformance() : 0.0f;
}

} // namespace

void AKUInstallSimLinks() {
	KOVASimLinks links;
	links.mEnterFullscreenCallback = AKUGetEnterFullscreenCallback;
	links.mExitFullscreenCallback = AKUGetExitFullscreenCallback;
	links.mOpenWindowCallback = AKUGetOpenWindowCallback;
	links.mSetSimStepCallback = AKUGetSimStepCallback;
	links.mGetFrameTiming = AKUGetFrameTiming;
	links.mSetFrameTiming = AKUSetFrameTiming;
	links.mPumpTransfers = PumpTransfers;
	links.mStartImageLoader = KOVAImage::StartAsyncLoader;
	links.mStopImageLoader = KOVAImage::StopAsyncLoader;
	links.mFinishImageLoads = KOVAImage::FinishAsyncLoads;
	links.mSetBufferSize = SetBufferSize;
	links.mGetTextureMemory = GetTextureMemory;
	links.mGetRenderPerformance = GetRenderPerformance;
	KOVASim::SetLinks(links);
	KOVADataBuffer::SetSubscriberSource(GetSimTaskSubscriber);
}

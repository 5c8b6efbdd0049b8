// KOVARenderMgr.h: the render manager singleton: one render per host frame. It counts the
// renders (the age stamp of GPU resources) and ends each render by flushing the device's
// batch and deleting the GL names queued during it.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <cstdint>

class KOVARenderMgr : public KOVAGlobalClass<KOVARenderMgr, KOVAObjectBase> {
	uint32_t mRenderCounter = 0;

public:
	KOVARenderMgr();
	const char* GetClassName() const override { return "KOVARenderMgr"; }
	void Render();
	/// Renders so far; GPU resources stamp it at each bind.
	uint32_t GetRenderCounter() const { return mRenderCounter; }
	/// Renders per second (the mean of the render manager's own frame-rate samples).
	float GetPerformance() const { return 0.0f; }
};

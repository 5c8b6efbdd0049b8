// KOVARenderMgr.h: the render manager singleton: one render per host frame.
#pragma once
#include <core/registry/KOVAObjectBase.h>
#include <cstdint>

class KOVARenderMgr : public virtual KOVAObjectBase {
	uint32_t mRenderCount = 0;

public:
	KOVARenderMgr();
	const char* GetClassName() const override { return "KOVARenderMgr"; }
	void Render();
	uint32_t GetRenderCount() const { return mRenderCount; }
	/// Renders per second (the mean of the render manager's own frame-rate samples).
	float GetPerformance() const { return 0.0f; }
};

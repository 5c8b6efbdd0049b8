// KOVASim.h: the simulation singleton. For now only the frame update and pause that the
// host API forwards to; the loop itself (flags, step, budget) grows here.
#pragma once
#include <core/KOVAObjectBase.h>
#include <cstdint>

class KOVASim : public virtual KOVAObjectBase {
	bool mPaused = false;
	uint32_t mFrames = 0;

public:
	KOVASim();
	const char* GetClassName() const override { return "KOVASim"; }

	/// One host frame.
	void Update();
	void Pause();
	void Resume();
	bool IsPaused() const { return mPaused; }
	uint32_t GetFrameCount() const { return mFrames; }
};

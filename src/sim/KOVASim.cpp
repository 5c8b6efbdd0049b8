// KOVASim.cpp: the simulation's host frame.
#include <sim/KOVASim.h>

KOVASim::KOVASim() {
	RTTI_BEGIN(KOVASim)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

void KOVASim::Update() {
	++mFrames;
}

void KOVASim::Pause() { mPaused = true; }

void KOVASim::Resume() { mPaused = false; }

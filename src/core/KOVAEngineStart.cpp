// KOVAEngineStart.cpp: the start-up order. Singleton type ids follow the order of first
// affirmation, so this order also fixes the reverse order in which a context releases them.
#include <core/KOVAEngineStart.h>
#include <core/KOVAGlobals.h>
#include <core/KOVALuaRuntime.h>
#include <gfx/KOVAGfxDevice.h>
#include <gfx/KOVARenderMgr.h>
#include <platform/KOVAEnvironment.h>
#include <sim/KOVAInputMgr.h>
#include <sim/KOVASim.h>
#include <cstdlib>
#include <ctime>

void EngineStartLibraries() {
	srand((unsigned)time(nullptr));
}

void EngineInitContextGlobals(KOVAGlobals* globals) {
	KOVAContextTable::SetCurrent(globals);

	KOVAGlobals::AffirmGlobal<KOVALuaRuntime>();
	KOVAGlobals::AffirmGlobal<KOVAGfxDevice>();
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>();
	KOVAGlobals::AffirmGlobal<KOVASim>();
	KOVAGlobals::AffirmGlobal<KOVARenderMgr>();

	KOVAGlobals::GetGlobal<KOVALuaRuntime>()->CreateState();

	KOVAGlobals::AffirmGlobal<KOVAEnvironment>();
}

void EngineStopLibraries() {
	KOVAContextTable::FinalizeAll();
}

// KOVAEngineStart.cpp: the whole engine's start-up: every subsystem library in layer order,
// checked complete against the engine's fixed singleton and class orders.
#include <aku/KOVAEngineStart.h>
#include <core/startup/KOVAStartup.h>
#include <gfx/KOVAGfxSubsystem.h>
#include <particles-physics/KOVAParticlesPhysicsSubsystem.h>
#include <platform/KOVAPlatformSubsystem.h>
#include <scene/KOVASceneSubsystem.h>
#include <services/KOVAServicesSubsystem.h>
#include <sim/KOVASimSubsystem.h>

// Builds a new list on each call, but the pointers refer to objects the subsystem functions own,
// so callers must not delete them. A subsystem left out here is not started by
// EngineStartLibraries.
std::vector<const KOVASubsystem*> EngineSubsystems() {
	return {
		&KOVACoreSubsystem(),
		&KOVASimSubsystem(),
		&KOVAGfxSubsystem(),
		&KOVASceneSubsystem(),
		&KOVAParticlesPhysicsSubsystem(),
		&KOVAServicesSubsystem(),
		&KOVAPlatformSubsystem(),
	};
}

void EngineStartLibraries() {
	KOVAStartup::StartLibraries(EngineSubsystems(), true);
}

void EngineInitContextGlobals(KOVAGlobals* globals) {
	KOVAStartup::InitContext(globals);
}

void EngineFinalizeContextGlobals(KOVAGlobals* globals) {
	KOVAStartup::FinalizeContext(globals);
}

void EngineStopLibraries() {
	KOVAStartup::StopLibraries();
}

// Returns a reference, not a copy: publishing further classes may change the list, so do not
// create a context while walking it.
const std::vector<EnginePublishedClass>& EnginePublishedClasses() {
	return KOVAStartup::PublishedClasses();
}

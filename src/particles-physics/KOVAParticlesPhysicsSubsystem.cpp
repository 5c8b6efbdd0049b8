// KOVAParticlesPhysicsSubsystem.cpp: the Lua classes of particles, physics and path finding.
#include <particles-physics/KOVAParticlesPhysicsSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <particles-physics/KOVACp.h>
#include <particles-physics/particles/KOVAParticleCallbackPlugin.h>
#include <particles-physics/particles/KOVAParticleDistanceEmitter.h>
#include <particles-physics/particles/KOVAParticleForce.h>
#include <particles-physics/particles/KOVAParticlePexPlugin.h>
#include <particles-physics/particles/KOVAParticleScript.h>
#include <particles-physics/particles/KOVAParticleState.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <particles-physics/particles/KOVAParticleTimedEmitter.h>
#include <particles-physics/pathfinding/KOVAGridPathGraph.h>
#include <particles-physics/pathfinding/KOVAPathFinder.h>
#include <particles-physics/pathfinding/KOVAPathTerrainDeck.h>

namespace {

// The settings singleton exists before its class is published.
void PublishCp() {
	KOVAGlobals::AffirmGlobal<KOVACp>();
	KOVAPublishSingleton<KOVACp>();
}

} // namespace

const KOVASubsystem& KOVAParticlesPhysicsSubsystem() {
	static const KOVASubsystem pp = [] {
		KOVASubsystem sub;
		sub.mName = "particles-physics";
		// Chipmunk 7 needs no one-time initialisation.
		sub.mClasses = {
			{44, "KOVAGridPathGraph", KOVAPublishFactory<KOVAGridPathGraph>},
			{66, "KOVAParticleCallbackPlugin", KOVAPublishFactory<KOVAParticleCallbackPlugin>},
			{67, "KOVAParticleDistanceEmitter", KOVAPublishFactory<KOVAParticleDistanceEmitter>},
			{68, "KOVAParticleForce", KOVAPublishFactory<KOVAParticleForce>},
			{69, "KOVAParticlePexPlugin", KOVAPublishFactory<KOVAParticlePexPlugin>},
			{70, "KOVAParticleScript", KOVAPublishFactory<KOVAParticleScript>},
			{71, "KOVAParticleState", KOVAPublishFactory<KOVAParticleState>},
			{72, "KOVAParticleSystem", KOVAPublishFactory<KOVAParticleSystem>},
			{73, "KOVAParticleTimedEmitter", KOVAPublishFactory<KOVAParticleTimedEmitter>},
			{75, "KOVAPathFinder", KOVAPublishFactory<KOVAPathFinder>},
			{76, "KOVAPathTerrainDeck", KOVAPublishFactory<KOVAPathTerrainDeck>},
			{123, "KOVACp", PublishCp},
		};
		return sub;
	}();
	return pp;
}

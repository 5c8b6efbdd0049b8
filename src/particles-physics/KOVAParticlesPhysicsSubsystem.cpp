// KOVAParticlesPhysicsSubsystem.cpp: the Lua classes of particles, physics and path finding.
#include <particles-physics/KOVAParticlesPhysicsSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <particles-physics/chipmunk/KOVACp.h>
#include <particles-physics/chipmunk/KOVACpArbiter.h>
#include <particles-physics/chipmunk/KOVACpBody.h>
#include <particles-physics/chipmunk/KOVACpConstraint.h>
#include <particles-physics/chipmunk/KOVACpShape.h>
#include <particles-physics/chipmunk/KOVACpSpace.h>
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
			{75, "KOVAPathFinder", KOVAPublishFactory<KOVAPathFinder>},
			{76, "KOVAPathTerrainDeck", KOVAPublishFactory<KOVAPathTerrainDeck>},
			{123, "KOVACp", PublishCp},
			{124, "KOVACpArbiter", KOVAPublishFactory<KOVACpArbiter>},
			{125, "KOVACpBody", KOVAPublishFactory<KOVACpBody>},
			{126, "KOVACpConstraint", KOVAPublishFactory<KOVACpConstraint>},
			{127, "KOVACpShape", KOVAPublishFactory<KOVACpShape>},
			{128, "KOVACpSpace", KOVAPublishFactory<KOVACpSpace>},
		};
		return sub;
	}();
	return pp;
}

// KOVAParticlesPhysicsSubsystem.cpp: the Lua classes of particles, physics and path finding.
#include <particles-physics/KOVAParticlesPhysicsSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <particles-physics/particles/KOVAParticleCallbackPlugin.h>
#include <particles-physics/particles/KOVAParticleDistanceEmitter.h>
#include <particles-physics/particles/KOVAParticleForce.h>
#include <particles-physics/particles/KOVAParticlePexPlugin.h>
#include <particles-physics/particles/KOVAParticleScript.h>
#include <particles-physics/particles/KOVAParticleState.h>
#include <particles-physics/particles/KOVAParticleSystem.h>
#include <particles-physics/chipmunk/KOVACp.h>
#include <particles-physics/chipmunk/KOVACpArbiter.h>
#include <particles-physics/chipmunk/KOVACpBody.h>
#include <particles-physics/chipmunk/KOVACpConstraint.h>
#include <particles-physics/chipmunk/KOVACpShape.h>
#include <particles-physics/chipmunk/KOVACpSpace.h>
#include <particles-physics/particles/KOVAParticleTimedEmitter.h>
#include <particles-physics/pathfinding/KOVAGridPathGraph.h>
#include <particles-physics/pathfinding/KOVAPathFinder.h>
#include <particles-physics/pathfinding/KOVAPathTerrainDeck.h>
#include <particles-physics/box2d/KOVABox2DArbiter.h>
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DDistanceJoint.h>
#include <particles-physics/box2d/KOVABox2DFixture.h>
#include <particles-physics/box2d/KOVABox2DFrictionJoint.h>
#include <particles-physics/box2d/KOVABox2DGearJoint.h>
#include <particles-physics/box2d/KOVABox2DMouseJoint.h>
#include <particles-physics/box2d/KOVABox2DPrismaticJoint.h>
#include <particles-physics/box2d/KOVABox2DPulleyJoint.h>
#include <particles-physics/box2d/KOVABox2DRevoluteJoint.h>
#include <particles-physics/box2d/KOVABox2DRopeJoint.h>
#include <particles-physics/box2d/KOVABox2DWeldJoint.h>
#include <particles-physics/box2d/KOVABox2DWheelJoint.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>

namespace {

// The settings singleton exists before its class is published.
void PublishCp() {
	// This line must stay ahead of the publish call below, which works on the singleton made here;
	// swapped, the class would be published with no settings object behind it.
	KOVAGlobals::AffirmGlobal<KOVACp>();
	// KOVACp goes out as a singleton, while the other classes in the table below go out through
	// KOVAPublishFactory. That is why its row names PublishCp, which can do the two steps in
	// order, and not a template instance.
	KOVAPublishSingleton<KOVACp>();
}

} // namespace

// Describes this part of the engine as data: a name and a table of classes, each row pairing a
// number and a Lua class name with the function that publishes the class. Calling it publishes
// nothing, since the rows only name their functions; a class reaches Lua when the reader of the
// table runs its row.
const KOVASubsystem& KOVAParticlesPhysicsSubsystem() {
	// The lambda runs on the first call only, and later calls find the table already built. The
	// language makes this first run safe against two threads arriving together, and const keeps
	// callers from changing what they share.
	static const KOVASubsystem pp = [] {
		// Only the name and the class table are filled in; any other member stays as default
		// construction leaves it.
		KOVASubsystem sub;
		// In the rows below the numbers rise but have gaps (73 is followed by 75, and 76 by 109),
		// so a number is not a row's position. The compiler cannot check that a row's text matches
		// its template argument: a new class needs its header included above and the same name
		// written in both places.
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
			{109, "KOVABox2DArbiter", KOVAPublishFactory<KOVABox2DArbiter>},
			{110, "KOVABox2DBody", KOVAPublishFactory<KOVABox2DBody>},
			{111, "KOVABox2DDistanceJoint", KOVAPublishFactory<KOVABox2DDistanceJoint>},
			{112, "KOVABox2DFixture", KOVAPublishFactory<KOVABox2DFixture>},
			{113, "KOVABox2DFrictionJoint", KOVAPublishFactory<KOVABox2DFrictionJoint>},
			{114, "KOVABox2DGearJoint", KOVAPublishFactory<KOVABox2DGearJoint>},
			{115, "KOVABox2DMouseJoint", KOVAPublishFactory<KOVABox2DMouseJoint>},
			{116, "KOVABox2DPrismaticJoint", KOVAPublishFactory<KOVABox2DPrismaticJoint>},
			{117, "KOVABox2DPulleyJoint", KOVAPublishFactory<KOVABox2DPulleyJoint>},
			{118, "KOVABox2DRopeJoint", KOVAPublishFactory<KOVABox2DRopeJoint>},
			{119, "KOVABox2DRevoluteJoint", KOVAPublishFactory<KOVABox2DRevoluteJoint>},
			{120, "KOVABox2DWeldJoint", KOVAPublishFactory<KOVABox2DWeldJoint>},
			{121, "KOVABox2DWheelJoint", KOVAPublishFactory<KOVABox2DWheelJoint>},
			{122, "KOVABox2DWorld", KOVAPublishFactory<KOVABox2DWorld>},
			{123, "KOVACp", PublishCp},
			{124, "KOVACpArbiter", KOVAPublishFactory<KOVACpArbiter>},
			{125, "KOVACpBody", KOVAPublishFactory<KOVACpBody>},
			{126, "KOVACpConstraint", KOVAPublishFactory<KOVACpConstraint>},
			{127, "KOVACpShape", KOVAPublishFactory<KOVACpShape>},
			{128, "KOVACpSpace", KOVAPublishFactory<KOVACpSpace>},
		};
		// Handed over by value to become pp, so nothing refers to the local once the lambda ends.
		return sub;
	}();
	// The same object comes back from each call and lives until the program's statics are
	// destroyed, so a caller can keep the reference and need not copy the table.
	return pp;
}

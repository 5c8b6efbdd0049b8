// KOVAParticlesPhysicsSubsystem.h: the particles, physics and path-finding part of the engine start-up.
#pragma once
#include <core/registry/KOVASubsystem.h>

const KOVASubsystem& KOVAParticlesPhysicsSubsystem();

// KOVASimSubsystem.h: the simulation's part of the engine start-up.
#pragma once
#include <core/registry/KOVASubsystem.h>

const KOVASubsystem& KOVASimSubsystem();

// KOVAGfxSubsystem.h: the graphics subsystem's part of the engine start-up.
#pragma once
#include <core/registry/KOVASubsystem.h>

const KOVASubsystem& KOVAGfxSubsystem();

// KOVAPlatformSubsystem.h: the desktop platform services' part of the engine start-up.
#pragma once
#include <core/registry/KOVASubsystem.h>

const KOVASubsystem& KOVAPlatformSubsystem();

// KOVAServicesSubsystem.h: the network and parser services' part of the engine start-up.
#pragma once
#include <core/registry/KOVASubsystem.h>

const KOVASubsystem& KOVAServicesSubsystem();

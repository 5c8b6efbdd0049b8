// KOVASceneSubsystem.h: the scene's part of the engine start-up.
#pragma once
#include <core/registry/KOVASubsystem.h>

const KOVASubsystem& KOVASceneSubsystem();

// AKU_private.h: host-API state that engine code (not hosts) switches.
#pragma once

/// Frame timing lines from AKUUpdate and AKURender (the simulation's "enableMeature").
void AKUSetFrameTiming(bool enabled);
bool AKUGetFrameTiming();

/// Hands the simulation the host callbacks, timing switch and upper-layer services it calls.
void AKUInstallSimLinks();

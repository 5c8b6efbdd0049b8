// KOVAEngineStart.h: bringing the engine up and down: process-wide libraries once, and
// every new context's singletons, Lua state and classes.
#pragma once

class KOVAGlobals;

/// Once per process, from the first AKUNewContext.
void EngineStartLibraries();
/// Fills a new context's registry (made current first).
void EngineInitContextGlobals(KOVAGlobals* globals);
/// Runs before a context's registry is destroyed (the context current): empties the
/// process-wide caches that hold the context's objects.
void EngineFinalizeContextGlobals(KOVAGlobals* globals);
/// From AKUShutdown: destroys any remaining registry and stops the libraries.
void EngineStopLibraries();

// KOVAEngineStart.h: bringing the engine up and down: process-wide libraries once, and
// every new context's singletons, Lua state and classes.
#pragma once
#include <string>
#include <vector>

class KOVAGlobals;

/// A Lua class the start-up publishes: the global's name, and whether it is a singleton
/// (else scripts make objects of it with new).
struct EnginePublishedClass {
	std::string mName;
	bool mSingleton;
};

/// Every Lua class published so far, in publication order (each once, whatever the number
/// of contexts). Tests walk it so they reach each class as subsystems add theirs.
const std::vector<EnginePublishedClass>& EnginePublishedClasses();

/// Once per process, from the first AKUNewContext.
void EngineStartLibraries();
/// Fills a new context's registry (made current first).
void EngineInitContextGlobals(KOVAGlobals* globals);
/// Runs before a context's registry is destroyed (the context current): empties the
/// process-wide caches that hold the context's objects.
void EngineFinalizeContextGlobals(KOVAGlobals* globals);
/// From AKUShutdown: destroys any remaining registry and stops the libraries.
void EngineStopLibraries();

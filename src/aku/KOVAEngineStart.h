// KOVAEngineStart.h: bringing the whole engine up and down: every subsystem's libraries once,
// and every new context's singletons, Lua state and classes.
#pragma once
#include <core/registry/KOVASubsystem.h>
#include <core/startup/KOVAStartup.h>
#include <vector>

class KOVAGlobals;

/// Every subsystem the engine links, in layer order (core first).
std::vector<const KOVASubsystem*> EngineSubsystems();

/// A Lua class the start-up publishes (its name, and whether it is a singleton).
using EnginePublishedClass = KOVAStartup::PublishedClass;
/// Every Lua class published so far, in publication order (each once, whatever the number
/// of contexts). Tests walk it so they reach each class as subsystems add theirs.
const std::vector<EnginePublishedClass>& EnginePublishedClasses();

/// Once per process, from the first AKUNewContext.
void EngineStartLibraries();
/// Fills a new context's registry (made current first).
void EngineInitContextGlobals(KOVAGlobals* globals);
/// Runs before a context's registry is destroyed (the context current).
void EngineFinalizeContextGlobals(KOVAGlobals* globals);
/// From AKUShutdown: destroys any remaining registry and stops the libraries.
void EngineStopLibraries();

// KOVAStartup.h: brings the engine up from the subsystems a process links: their libraries
// once, then every new context's singletons, Lua state and classes in the engine's fixed
// orders, which this file keeps (the singleton order also fixes the reverse order in which a
// context releases them). A test can start core alone or core plus some subsystems.
#pragma once
#include <core/registry/KOVASubsystem.h>
#include <string>
#include <vector>

class KOVAGlobals;

namespace KOVAStartup {

/// One position of a fixed order: the name there, and whether that class is built yet.
struct Slot {
	const char* mName;
	bool mBuilt;
};

/// The engine's singleton order and Lua class order (position N is element N-1).
const std::vector<Slot>& SingletonOrder();
const std::vector<Slot>& ClassOrder();

/// Checks the subsystems' tables against the fixed orders: positions in range and unique,
/// names matching their positions, no entry for a position marked not built, and, when
/// `complete`, an entry for every built position. Returns the faults found, one a line.
std::string Check(const std::vector<const KOVASubsystem*>& subsystems, bool complete);

/// Once per process: records the subsystems (core first) and starts their libraries.
/// A failed Check is fatal: the faults go to standard error and the process aborts.
void StartLibraries(const std::vector<const KOVASubsystem*>& subsystems, bool complete);
/// Stops the libraries in reverse order and forgets the subsystems.
void StopLibraries();
bool IsStarted();

/// Fills a new context's registry (made current first).
void InitContext(KOVAGlobals* globals);
/// Runs before a context's registry is destroyed (made current first).
void FinalizeContext(KOVAGlobals* globals);

/// The Lua class names the started subsystems publish, in publication order.
std::vector<std::string> PublishedClassNames();

/// A Lua class the start-up published: the global's name, and whether it is a singleton
/// (else scripts make objects of it with new).
struct PublishedClass {
	std::string mName;
	bool mSingleton;
};
/// Called by the publish helpers (core/lua/KOVAPublish.h); each class is kept once.
void RecordPublished(const char* name, bool singleton);
/// Every Lua class published so far in this process, in publication order.
const std::vector<PublishedClass>& PublishedClasses();

} // namespace KOVAStartup

/// Core's own part: the Lua runtime, log manager, math, streams, data buffers, tasks...
const KOVASubsystem& KOVACoreSubsystem();

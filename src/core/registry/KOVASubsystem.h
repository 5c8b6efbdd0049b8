// KOVASubsystem.h: what one subsystem library hands the start-up: its process-wide libraries,
// its singletons and Lua classes with their fixed positions, and its per-context set-up.
#pragma once
#include <vector>

/// A singleton the start-up affirms, at its position in the engine's singleton order (1-based).
struct KOVASingletonEntry {
	int mPosition;
	const char* mName;
	void (*mAffirm)();
};

/// A Lua class the start-up publishes, at its position in the engine's class order (1-based).
struct KOVAClassEntry {
	int mPosition;
	const char* mName;
	void (*mPublish)();
};

/// One subsystem's part of the start-up. Every function may be null.
struct KOVASubsystem {
	const char* mName = "";
	/// Once per process, in subsystem order (core first); stopped in reverse order.
	void (*mStartLibraries)() = nullptr;
	void (*mStopLibraries)() = nullptr;
	std::vector<KOVASingletonEntry> mSingletons;
	std::vector<KOVAClassEntry> mClasses;
	/// After every class is published, the new context current (listeners, frame hooks).
	void (*mInitContext)() = nullptr;
	/// Before a context's registry is destroyed, the context current: empties the
	/// process-wide caches that hold the context's objects.
	void (*mFinalizeContext)() = nullptr;
};

// KOVAHostCallbacks.h: the callbacks a host sets on one context (open a window, full screen,
// step size, error traceback), kept by the context's registry so the engine can call them
// without linking to the host API. Main thread only.
#pragma once

struct lua_State;

struct KOVAHostCallbacks {
	void (*mEnterFullscreenMode)() = nullptr;
	void (*mExitFullscreenMode)() = nullptr;
	/// The size as the script asked for it, in points, unchecked (see AKUOpenWindowFunc).
	void (*mOpenWindow)(const char* title, double width, double height) = nullptr;
	void (*mSetSimStep)(double step) = nullptr;
	/// Reports a Lua error with its stack; PrintErrorTraceback unless the host replaces it.
	void (*mErrorTraceback)(const char* message, lua_State* L, int level) = PrintErrorTraceback;

	/// The current context's callbacks, or null when no context is current.
	static KOVAHostCallbacks* Current();

	/// Reports an error through the current context's traceback callback (or the default
	/// printer when there is no context or the host set none).
	static void ReportError(const char* message, lua_State* L, int level);

	/// The default traceback: the message, then the stack trace, to standard output; counts
	/// the error against the context, as an error in a protected call does.
	static void PrintErrorTraceback(const char* message, lua_State* L, int level);
};

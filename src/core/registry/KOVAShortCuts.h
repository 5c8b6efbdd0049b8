// KOVAShortCuts.h: one switch that turns the engine's render and update short cuts off, so
// tests and benchmarks can draw and update the same scene through the general paths and
// compare: every short cut must give the general path's pixels and values to the bit.
#pragma once

/// The switch over every short cut in the render and update paths (the batch's quad writes,
/// the sprite and 2D quad paths, the kept view-projection product, a transform's kept linear
/// parts, the node queue's early returns, the ease drivers' direct adds and the other work a
/// fast path skips). A short cut is written as `if (KOVAShortCuts::On() && ...)`, its
/// general path beside it; with the switch off only the general paths run. On by default.
///
/// For tests and benchmarks only: there is no Lua API, and a game never turns it off. Set it
/// on the main thread, between frames (no update or draw running). Process-wide.
class KOVAShortCuts {
public:
	static bool On() { return sOn; }
	static void SetOn(bool on) { sOn = on; }

	/// Turns the short cuts on or off for a scope and puts back what was there before.
	class Scope {
	public:
		explicit Scope(bool on) : mWas(sOn) { sOn = on; }
		~Scope() { sOn = mWas; }
		Scope(const Scope&) = delete;
		Scope& operator=(const Scope&) = delete;

	private:
		bool mWas;
	};

private:
	static inline bool sOn = true;
};

// KOVAShortCuts.h: one switch that turns the engine's render and update short cuts off, so
// tests and benchmarks can draw and update the same scene through the general paths and
// compare: every short cut must give the general path's pixels and values to the bit.
#pragma once

/// The switch over every short cut in the render and update paths. A short cut is written
/// as `if (KOVAShortCuts::On() && ...)`, its general path beside it; with the switch off only
/// the general paths run. On by default; the environment variable "KOVA_SHORT_CUTS" read at
/// start-up ("0" or "off") turns it off for a whole process, so that any scene or game can be
/// run through the general paths and compared.
///
/// Each short cut says what it skips in a comment beside its test of the switch, and nowhere
/// else: `grep -rn "KOVAShortCuts::On()" src` lists every one of them.
///
/// For tests, benchmarks and comparisons only: there is no Lua API, and a game never turns it
/// off. Set it on the main thread, between frames (no update or draw running). Process-wide.
class KOVAShortCuts {
public:
	static bool On() { return sOn; }
	static void SetOn(bool on) { sOn = on; }

	/// The variable's name.
	static constexpr const char* VARIABLE = "KOVA_SHORT_CUTS";
	/// Sets the switch from the variable: "0" or "off" turns the short cuts off, "1" or "on"
	/// on; without the variable nothing changes. Any other value turns them on and returns
	/// false, for the caller to report.
	static bool SetFromEnvironment();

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

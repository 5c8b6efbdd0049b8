// KovaHost.h: the desktop host program: its command line, and the run: launch, the frame
// loop driven by the display's refresh (or a fixed clock when headless), termination.
#pragma once
#include <string>
#include <vector>

struct KovaHostOptions {
	/// Headless runs without a frame count stop after this many frames (a minute of game time)
	/// unless the app ends before.
	static constexpr int HEADLESS_FRAME_LIMIT = 3600;
	/// The C random generator's seed in deterministic runs unless --seed chooses another.
	static constexpr unsigned DEFAULT_SEED = 1;

	bool mHelp = false;        ///< --help: print the usage and stop
	bool mVersion = false;     ///< --version: print the engine's version and stop
	bool mHeadless = false;
	bool mRealtime = false;    ///< headless frames paced at 60 Hz of real time instead of a frame clock
	bool mTest = false;        ///< the script is a test: it must reach kovatest's done() within the frames
	int mFrames = -1;          ///< frames to run; -1 = until the window closes or the app ends
	bool mSeedGiven = false;
	unsigned mSeed = DEFAULT_SEED;
	int mVsync = -1;           ///< --vsync on|off: 1 or 0; -1 = as game.json's "window" says (on by default)
	bool mTiming = false;      ///< --timing: every frame finished on the GPU, frame times reported at the end
	std::string mScreenshot;   ///< file to write the last frame to, or empty
	std::string mGame;         ///< a folder holding main.lua, or a .lua file; empty: none given
};

/// Parses argv; returns false (with a message in error) on a bad command line. A command line
/// without a game parses (mGame stays empty); the caller prints the usage.
bool ParseHostOptions(int argc, char** argv, KovaHostOptions& options, std::string& error);

/// The usage text of --help.
const char* HostUsage();

/// A relative path taken as relative to folder (the folder kova was started in); absolute
/// paths and empty ones stay as they are.
std::string ResolveAgainst(const std::string& folder, const std::string& path);
/// The --timing report of the frames' times in ms: "kova: timing: frames=N median=… mean=…
/// min=… max=… (ms)", or "kova: timing: no frames".
std::string FormatFrameTimes(std::vector<double> times);

/// Runs the game; returns the process exit status.
int RunHost(const KovaHostOptions& options);

// KovaHost.h: the desktop host program: its command line, and the run: launch, the frame
// loop driven by the display's refresh (or a fixed clock when headless), termination.
#pragma once
#include <string>
#include <vector>

struct KovaHostOptions {
	bool mHeadless = false;
	bool mRealtime = false;    ///< headless frames paced at 60 Hz of real time instead of a frame clock
	bool mTest = false;        ///< the script is a test: it must reach kovatest's done() within the frames
	int mFrames = -1;          ///< frames to run; -1 = until the window closes (1 when headless)
	int mVsync = -1;           ///< --vsync on|off: 1 or 0; -1 = as game.json's "window" says (on by default)
	bool mTiming = false;      ///< --timing: every frame finished on the GPU, frame times reported at the end
	std::string mScreenshot;   ///< file to write the last frame to, or empty
	std::string mGame = ".";   ///< a folder holding main.lua, or a .lua file
};

/// Parses argv; returns false (with a message in error) on a bad command line.
bool ParseHostOptions(int argc, char** argv, KovaHostOptions& options, std::string& error);

/// The --timing report of the frames' times in ms: "kova: timing: frames=N median=… mean=…
/// min=… max=… (ms)", or "kova: timing: no frames".
std::string FormatFrameTimes(std::vector<double> times);

/// Runs the game; returns the process exit status.
int RunHost(const KovaHostOptions& options);

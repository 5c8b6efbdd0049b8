// KovaHost.h: the desktop host program: its command line, and the run: launch, the frame
// loop driven by the display's refresh (or a fixed clock when headless), termination.
#pragma once
#include <string>

struct KovaHostOptions {
	bool mHeadless = false;
	bool mRealtime = false;    ///< headless frames paced at 60 Hz of real time instead of a frame clock
	bool mTest = false;        ///< the script is a test: it must reach kovatest's done() within the frames
	int mFrames = -1;          ///< frames to run; -1 = until the window closes (1 when headless)
	std::string mScreenshot;   ///< file to write the last frame to, or empty
	std::string mGame = ".";   ///< a folder holding main.lua, or a .lua file
};

/// Parses argv; returns false (with a message in error) on a bad command line.
bool ParseHostOptions(int argc, char** argv, KovaHostOptions& options, std::string& error);

/// Runs the game; returns the process exit status.
int RunHost(const KovaHostOptions& options);

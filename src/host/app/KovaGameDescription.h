// KovaGameDescription.h: the game folder's description file, "game.json": the names the
// environment reports for the application and the settings of the platform layer.
//   { "CFBundleDisplayName": "My Game", "CFBundleIdentifier": "com.example.mygame",
//     "CFBundleShortVersionString": "1.2", "deviceIdKey": "a secret of this game",
//     "window": { "vsync": false } }
// Every member is optional; a missing file describes nothing.
#pragma once
#include <platform/app/KOVAAppInfo.h>
#include <string>

/// The window's settings from the description's "window" object.
struct KovaWindowSettings {
	bool mVsync = true;  ///< swaps wait for the display's refresh; false: frames run unpaced
};

class KovaGameDescription {
public:
	static constexpr const char* FILE_NAME = "game.json";

	/// Fills the members the file at path names into app. A missing file changes nothing and
	/// succeeds; a malformed one (or one whose members have the wrong types) changes nothing
	/// it cannot read and returns false with a message naming the file, line and fault.
	static bool Read(const std::string& path, KOVAAppInfo& app, std::string& error);
	/// Fills window from the description's "window" object, in the same way: a missing file or
	/// member changes nothing; a member of the wrong type is named in error and skipped.
	static bool ReadWindow(const std::string& path, KovaWindowSettings& window, std::string& error);
};

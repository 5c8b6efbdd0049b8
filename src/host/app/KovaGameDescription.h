// KovaGameDescription.h: the game folder's description file, "game.json", read once at launch:
// the names the environment reports for the application, the store channel's settings and the
// window's.
//   { "CFBundleDisplayName": "My Game", "CFBundleIdentifier": "com.example.mygame",
//     "CFBundleShortVersionString": "1.2", "deviceIdKey": "a secret of this game",
//     "store": { "appId": 4825, "sessionService": "…", … },
//     "window": { "width": 320, "height": 480, "headlessDpi": 96, "vsync": true } }
// Every member is optional; a missing file describes nothing and leaves the defaults.
#pragma once
#include <host/store/KovaStoreSettings.h>
#include <platform/app/KOVAAppInfo.h>
#include <cstdint>
#include <string>

/// The screen the game is given: the window's size (or the headless frame buffer's) in points,
/// the density reported where no display answers, and whether a window's frames wait for vsync.
struct KovaWindowSettings {
	uint32_t mWidth = 320;   ///< points, 1 to KovaGfxContext::MAX_SIZE (the window's one limit)
	uint32_t mHeight = 480;  ///< points, 1 to KovaGfxContext::MAX_SIZE
	int mHeadlessDpi = 96;   ///< dots per inch, 1 to MAX_DPI
	bool mVsync = true;      ///< a window's swaps wait for the display's refresh; false: unpaced

	static constexpr int MAX_DPI = 9999;
};

struct KovaGameDescription {
	static constexpr const char* FILE_NAME = "game.json";

	KOVAAppInfo mApp;           ///< the names, version and device-id key; no folders
	KovaStoreSettings mStore;   ///< the "store" member, then the environment's secrets
	KovaWindowSettings mWindow; ///< the "window" member

	enum Outcome {
		READ,     ///< every member there was applied (a missing file too)
		SKIPPED,  ///< members of the wrong type or out of range were skipped; the others apply
		STOP,     ///< the game must not start: its saves would go to another folder
	};

	/// Reads the description at path into description. A missing file changes nothing: READ.
	/// Members of the wrong type or out of range are skipped while the others still apply:
	/// SKIPPED, with one message naming the file and every fault. A file that does not parse
	/// (the message names its line and column), one that is not an object, and an identifier
	/// that cannot name the save folder give STOP, with a message of that fault alone. No
	/// message quotes the file's text or holds a secret. A leading UTF-8 byte order mark is
	/// skipped; a file that cannot be read gives STOP. The store's environment variables
	/// apply last, in every case.
	static Outcome Read(const std::string& path, KovaGameDescription& description, std::string& error);
};

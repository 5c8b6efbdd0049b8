// KOVAAppInfo.h: what the host knows of the application it runs: the game description's
// names and version, the game folder, and the settings the platform layer needs from it.
// The platform's answers to the environment keys start from this record.
#pragma once
#include <string>

struct KOVAAppInfo {
	std::string mDisplayName;        ///< "appDisplayName"; empty: the key is left unset
	std::string mIdentifier;         ///< "appID"; also names the application's folders
	std::string mVersion;            ///< "appVersion"
	std::string mResourceDirectory;  ///< the game folder, absolute ("resourceDirectory")
	/// The key of the per-device identifier: the identifier is a keyed hash of the
	/// machine's id, so applications with different keys see unrelated identifiers.
	std::string mDeviceIdKey = DEFAULT_DEVICE_ID_KEY;
	float mScreenScale = 1.0f;       ///< pixels per window point

	static constexpr const char* DEFAULT_DEVICE_ID_KEY = "kova-device-id";
};

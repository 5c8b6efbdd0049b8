// KovaWebMedia.h: whether a page's sound and video can play. WebKit plays them through
// GStreamer, and its web process ends (a crash) when a media element is given a source while
// the plugins it builds every player from are missing: where they are, pages get no media
// players, and a page's media fails (its element's "error" event) while the page goes on.
#pragma once
#include <string>

class KovaWebMedia {
public:
	/// "" where the plugins are installed; otherwise which elements are missing and which
	/// Debian packages hold them, worked out once (from the plugin folders GStreamer reads,
	/// GST_PLUGIN_SYSTEM_PATH_1_0 and GST_PLUGIN_PATH_1_0 as GStreamer reads them) and logged
	/// once. Main thread only; call it once WebKit's library is loaded.
	static const std::string& Missing();

	/// What WebKit's players are built from: an element, the plugin file that holds it, and
	/// its Debian package.
	struct Need {
		const char* mElement;
		const char* mPlugin;
		const char* mPackage;
	};
	static const Need NEEDS[3];

	/// The folders GStreamer loads plugins from, in its order, given its environment values
	/// (null where unset) and the folder of its own library.
	static std::string Folders(const char* systemPath, const char* oldSystemPath, const char* extraPath,
	                           const char* oldExtraPath, const std::string& libraryFolder);
};

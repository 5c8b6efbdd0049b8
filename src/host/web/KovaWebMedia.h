// KovaWebMedia.h: whether a page's sound and video can play. WebKit plays them through
// GStreamer, and its web process ends (a crash) when a media element is given a source while
// the plugins it builds every player from are missing: where they are, pages get no media
// players, and a page's media fail while the page goes on.
#pragma once
#include <string>

class KovaWebMedia {
public:
	/// "" where the plugins are installed, or where GStreamer's own library cannot be found
	/// (WebKit is left to find them); otherwise which elements are missing and which Debian
	/// packages hold them, worked out once (in the plugin folders GStreamer reads, with
	/// GST_PLUGIN_SYSTEM_PATH_1_0 and GST_PLUGIN_PATH_1_0 read as GStreamer reads them) and
	/// logged once. Main thread only; call it once WebKit's library is loaded.
	static const std::string& Missing();
};

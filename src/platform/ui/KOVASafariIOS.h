// KOVASafariIOS.h: hands web pages to the desktop's browser (leaving the game), through the
// installed URL opener. Only http, https and mailto URLs are opened; parameters appended by
// openURLWithParams are percent-escaped, keys and values alike.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <map>
#include <string>

class KOVASafariIOS : public KOVAGlobalClass<KOVASafariIOS, KOVALuaObject> {
	static int _openURL(lua_State* L);
	static int _openURLWithParams(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVASafariIOS)

	KOVASafariIOS();
	~KOVASafariIOS() override;
	void FillClassTable(KOVALuaState& state) override;

	/// True for URLs whose scheme (any case) is http, https or mailto.
	static bool IsOpenable(const std::string& url);
	/// Opens the URL when it is openable; false otherwise or when nothing took it.
	static bool OpenURL(const std::string& url);
	/// url, then "?" (no query yet) or "&", then key=value pairs joined by "&", keys in
	/// sorted order, every key and value percent-escaped (only unreserved characters stay).
	static std::string MakeURL(const std::string& url, const std::map<std::string, std::string>& params);
};

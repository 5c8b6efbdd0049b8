// KOVASafariIOS.cpp: URL building and the scheme check.
#include <platform/ui/KOVASafariIOS.h>
#include <platform/services/KOVAUrlOpener.h>
#include <platform/values/USLuaJson.h>
#include <platform/values/USPercentEncode.h>
#include <core/lua/KOVABinding.h>
#include <cctype>
#include <cstdio>

KOVASafariIOS::KOVASafariIOS() {
	RTTI_BEGIN(KOVASafariIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVASafariIOS::~KOVASafariIOS() {}

bool KOVASafariIOS::IsOpenable(const std::string& url) {
	size_t colon = url.find(':');
	if (colon == std::string::npos) return false;
	std::string scheme = url.substr(0, colon);
	for (char& c : scheme) c = (char)tolower((unsigned char)c);
	if (scheme == "mailto") return colon + 1 < url.size();
	return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
}

bool KOVASafariIOS::OpenURL(const std::string& url) {
	if (!IsOpenable(url)) return false;
	return KOVAUrlOpener::Get().OpenURL(url.c_str());
}

std::string KOVASafariIOS::MakeURL(const std::string& url, const std::map<std::string, std::string>& params) {
	// The query starts after the first "?" that comes before any fragment.
	size_t fragment = url.find('#');
	size_t query = url.find('?');
	bool hasQuery = query != std::string::npos && (fragment == std::string::npos || query < fragment);
	std::string out = url + (hasQuery ? "&" : "?");
	bool first = true;
	for (const auto& param : params) {
		if (!first) out += '&';
		first = false;
		USPercentEncode::Append(out, param.first);
		out += '=';
		USPercentEncode::Append(out, param.second);
	}
	return out;
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVASafariIOS
/// Area: Platform
/// Opens web pages in the desktop's browser.
void KOVASafariIOS::FillClassTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"openURL", _openURL},
		{"openURLWithParams", _openURLWithParams},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVASafariIOS.openURL([url: string = ""]) -> nil
/// Opens the URL in the browser; an empty one does nothing.
/// Param: url: the address to open in the browser; empty or absent opens nothing
int KOVASafariIOS::_openURL(lua_State* L) {
	KOVALuaState state(L);
	std::string url = state.GetString(1, "");
	if (!url.empty()) OpenURL(url);
	return 0;
}

/// Lua: KOVASafariIOS.openURLWithParams(url: string, params: table) -> nil
/// Opens the URL with the table's entries added as a percent-encoded query, keys in sorted
/// order. The table converts as every table handed to the platform does: string keys as they
/// are, number keys as their text, so an array-style table's values go under 1, 2, ...
/// Param: url: the address the query is added to (after "&" when it has a query already, else
///     after "?")
/// Param: params: the query's parameters: string or number keys with string or number values;
///     other entries (booleans, tables, text that is not UTF-8) are left out
int KOVASafariIOS::_openURLWithParams(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("ST")
	std::map<std::string, std::string> params;
	json_t* object = USLuaJson::FromLua(L, 2);
	const char* key = nullptr;
	size_t keySize = 0;
	json_t* member = nullptr;
	json_object_keylen_foreach(object, key, keySize, member) {
		std::string value;
		if (json_is_string(member)) {
			value.assign(json_string_value(member), json_string_length(member));
		} else if (json_is_integer(member)) {
			value = std::to_string((long long)json_integer_value(member));
		} else if (json_is_real(member)) {
			// As Lua writes a number.
			char text[32];
			snprintf(text, sizeof(text), "%.14g", json_real_value(member));
			value = text;
		} else {
			continue;
		}
		params[std::string(key, keySize)] = value;
	}
	json_decref(object);
	OpenURL(MakeURL(state.GetString(1, ""), params));
	return 0;
}

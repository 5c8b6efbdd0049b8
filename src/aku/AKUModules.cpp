// AKUModules.cpp: the module loaders. Each opener runs in protected mode so that a failure
// (out of memory, say) is reported instead of ending the process; what openers leave on the
// stack is dropped.
#include <aku/AKUModules.h>
#include <aku/AKU.h>
#include <core/log/KOVALogMgr.h>
#include <services/ext/charset/LuaCharset.h>
#include <services/ext/crypto/LuaCrypto.h>
#include <services/ext/curl/LuaCurlEasy.h>
#include <services/ext/pack/LuaPack.h>
#include <services/ext/socket/LuaSocketPreload.h>
#include <services/ext/sqlite/LuaSqlDriver.h>
#include <services/ext/sqlite/LuaSqlite3.h>
#include <lua.hpp>

namespace {

void OpenModule(lua_CFunction opener, const char* name) {
	lua_State* L = AKUGetMainLuaState();
	if (!L) return;
	int top = lua_gettop(L);
	if (lua_cpcall(L, opener, nullptr) != 0) {
		LogPrintf("Could not open the Lua module %s: %s\n", name, lua_tostring(L, -1));
	}
	lua_settop(L, top);
}

} // namespace

void AKUOpenLuaSql() { OpenModule(luaopen_luasql_driver, "luasql"); }
void AKUOpenLuaCurl() { OpenModule(luaopen_luacurl, "curl"); }
void AKUOpenLuaCrypto() { OpenModule(luaopen_crypto, "crypto"); }
void AKUOpenLuaSocket() { OpenModule(luaopen_socket_preload, "socket"); }

void AKUOpenCharsetAndPack() {
	OpenModule(luaopen_pack, "pack");
	OpenModule(luaopen_lc, "lc");
}

void AKUOpenSqlite() { OpenModule(luaopen_lsqlite3, "sqlite3"); }

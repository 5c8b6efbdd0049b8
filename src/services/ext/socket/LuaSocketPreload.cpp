// LuaSocketPreload.cpp: package.preload entries for "socket.core", "mime.core", "ltn12",
// "mime", "socket", "socket.ftp", "socket.headers", "socket.http", "socket.smtp",
// "socket.tp" and "socket.url". The bytecode headers are made at build time from the
// installed LuaSocket (see the folder's CMakeLists.txt).
#include <services/ext/socket/LuaSocketPreload.h>
#include <lua.hpp>
#include <cstddef>

#include "luabc/ltn12.h"
#include "luabc/mime.h"
#include "luabc/socket.h"
#include "luabc/socket.ftp.h"
#include "luabc/socket.headers.h"
#include "luabc/socket.http.h"
#include "luabc/socket.smtp.h"
#include "luabc/socket.tp.h"
#include "luabc/socket.url.h"

// LuaSocket's own header pulls in one Debian does not ship; its two entry points are plain C.
extern "C" int luaopen_socket_core(lua_State* L);
extern "C" int luaopen_mime_core(lua_State* L);

namespace {

struct EmbeddedModule {
	const char* mName;
	const char* mChunkName;
	const unsigned char* mBytecode;
	size_t mSize;
};

const EmbeddedModule kModules[] = {
	{ "ltn12", "@ltn12.lua", luaJIT_BC_ltn12, luaJIT_BC_ltn12_SIZE },
	{ "mime", "@mime.lua", luaJIT_BC_mime, luaJIT_BC_mime_SIZE },
	{ "socket", "@socket.lua", luaJIT_BC_socket, luaJIT_BC_socket_SIZE },
	{ "socket.ftp", "@socket/ftp.lua", luaJIT_BC_socket_ftp, luaJIT_BC_socket_ftp_SIZE },
	{ "socket.headers", "@socket/headers.lua", luaJIT_BC_socket_headers, luaJIT_BC_socket_headers_SIZE },
	{ "socket.http", "@socket/http.lua", luaJIT_BC_socket_http, luaJIT_BC_socket_http_SIZE },
	{ "socket.smtp", "@socket/smtp.lua", luaJIT_BC_socket_smtp, luaJIT_BC_socket_smtp_SIZE },
	{ "socket.tp", "@socket/tp.lua", luaJIT_BC_socket_tp, luaJIT_BC_socket_tp_SIZE },
	{ "socket.url", "@socket/url.lua", luaJIT_BC_socket_url, luaJIT_BC_socket_url_SIZE },
};

/// The preload loader of an embedded module (upvalue: its index in kModules): runs the chunk
/// with the module name, as require would run the file.
int LoadEmbedded(lua_State* L) {
	const EmbeddedModule& module = kModules[(size_t)lua_tonumber(L, lua_upvalueindex(1))];
	if (luaL_loadbuffer(L, (const char*)module.mBytecode, module.mSize, module.mChunkName) != 0) {
		return lua_error(L);
	}
	lua_pushstring(L, module.mName);
	lua_call(L, 1, 1);
	return 1;
}

} // namespace

int luaopen_socket_preload(lua_State* L) {
	lua_getglobal(L, "package");
	if (!lua_istable(L, -1)) return luaL_error(L, "the package library is not open");
	lua_getfield(L, -1, "preload");
	if (!lua_istable(L, -1)) return luaL_error(L, "package.preload is missing");

	lua_pushcfunction(L, luaopen_socket_core);
	lua_setfield(L, -2, "socket.core");
	lua_pushcfunction(L, luaopen_mime_core);
	lua_setfield(L, -2, "mime.core");
	for (size_t i = 0; i < sizeof(kModules) / sizeof(kModules[0]); ++i) {
		lua_pushnumber(L, (lua_Number)i);
		lua_pushcclosure(L, LoadEmbedded, 1);
		lua_setfield(L, -2, kModules[i].mName);
	}
	lua_pop(L, 2);
	return 0;
}

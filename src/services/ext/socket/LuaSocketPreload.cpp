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

/// Lua module: socket
/// Area: Extension modules
/// Made by: require("socket")
/// LuaSocket from the system's lua-socket package, compiled into the engine and loaded by
/// require("socket"): TCP and UDP sockets, DNS lookups (socket.dns), select, sleep and gettime.
/// Its manual is installed with lua-socket-dev, in /usr/share/doc/lua-socket-dev/docs/.
/// Example:
///     local socket = require("socket")
///     local t0 = socket.gettime()
///     socket.sleep(0.1)
///     print(socket.gettime() - t0)

/// Lua module: socket.core
/// Area: Extension modules
/// Made by: require("socket.core")
/// LuaSocket's C core, which require("socket") loads and extends; scripts use socket instead.
/// See LuaSocket's manual in /usr/share/doc/lua-socket-dev/docs/.

/// Lua module: socket.http
/// Area: Extension modules
/// Made by: require("socket.http")
/// LuaSocket's HTTP client (require("socket.http")): socket.http.request(url) returns the body,
/// status code and headers. Plain HTTP only; the engine's KOVAHttpTaskCurl also does HTTPS. See
/// http.html in LuaSocket's manual (/usr/share/doc/lua-socket-dev/docs/).

/// Lua module: socket.ftp
/// Area: Extension modules
/// Made by: require("socket.ftp")
/// LuaSocket's FTP client (require("socket.ftp")): get and put files. See ftp.html in LuaSocket's
/// manual (/usr/share/doc/lua-socket-dev/docs/).

/// Lua module: socket.smtp
/// Area: Extension modules
/// Made by: require("socket.smtp")
/// LuaSocket's SMTP client (require("socket.smtp")): builds and sends mail messages. See
/// smtp.html in LuaSocket's manual (/usr/share/doc/lua-socket-dev/docs/).

/// Lua module: socket.url
/// Area: Extension modules
/// Made by: require("socket.url")
/// LuaSocket's URL functions (require("socket.url")): parse, build, escape, unescape and
/// absolute. See url.html in LuaSocket's manual (/usr/share/doc/lua-socket-dev/docs/).

/// Lua module: socket.headers
/// Area: Extension modules
/// Made by: require("socket.headers")
/// LuaSocket's table of HTTP and mail header names in their usual case, used by socket.http and
/// socket.smtp (require("socket.headers")).

/// Lua module: socket.tp
/// Area: Extension modules
/// Made by: require("socket.tp")
/// LuaSocket's helper for line-based protocols (require("socket.tp")), used by its FTP and
/// SMTP clients; its source is the only documentation.

/// Lua module: mime
/// Area: Extension modules
/// Made by: require("mime")
/// LuaSocket's MIME filters (require("mime")): base64, quoted-printable and line-ending
/// encoders and decoders for ltn12 pipelines. See mime.html in LuaSocket's manual
/// (/usr/share/doc/lua-socket-dev/docs/).

/// Lua module: mime.core
/// Area: Extension modules
/// Made by: require("mime.core")
/// The C core of LuaSocket's mime module, which require("mime") loads and extends; scripts use
/// mime instead.

/// Lua module: ltn12
/// Area: Extension modules
/// Made by: require("ltn12")
/// LuaSocket's sources, sinks, filters and pumps for moving data in pieces (require("ltn12")).
/// See ltn12.html in LuaSocket's manual (/usr/share/doc/lua-socket-dev/docs/).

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

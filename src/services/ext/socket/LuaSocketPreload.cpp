// LuaSocketPreload.cpp: package.preload entries for "socket.core", "mime.core", "ltn12",
// "mime", "socket", "socket.ftp", "socket.headers", "socket.http", "socket.smtp",
// "socket.tp" and "socket.url". The bytecode headers are made at build time from the
// installed LuaSocket (see the folder's CMakeLists.txt).
#include <services/ext/socket/LuaSocketPreload.h>
#include <lua.hpp>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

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

// The descriptors of the listening sockets scripts made, for LuaSocketListenerOn. A closed
// one is forgotten when a look finds it no longer listening.
std::mutex sListenersMutex;
std::vector<int> sListeners;

/// A server socket's listen (upvalue 1: LuaSocket's own): on success, notes its descriptor.
int ListenAndNote(lua_State* L) {
	int args = lua_gettop(L);
	lua_pushvalue(L, lua_upvalueindex(1));
	for (int i = 1; i <= args; ++i) lua_pushvalue(L, i);
	lua_call(L, args, LUA_MULTRET);
	int results = lua_gettop(L) - args;
	if (args >= 1 && results >= 1 && lua_toboolean(L, args + 1)) {
		lua_getfield(L, 1, "getfd");
		lua_pushvalue(L, 1);
		if (lua_isfunction(L, -2) && lua_pcall(L, 1, 1, 0) == 0 && lua_isnumber(L, -1)) {
			int fd = (int)lua_tointeger(L, -1);
			std::lock_guard<std::mutex> lock(sListenersMutex);
			if (fd >= 0 && std::find(sListeners.begin(), sListeners.end(), fd) == sListeners.end()) sListeners.push_back(fd);
		}
		lua_settop(L, args + results);
	}
	return results;
}

/// socket.core's loader: LuaSocket's, then each TCP class's listen notes the sockets it opens.
int OpenSocketCore(lua_State* L) {
	lua_pushcfunction(L, luaopen_socket_core);
	lua_call(L, 0, 1);
	for (const char* name : {"tcp{master}", "tcp{client}", "tcp{server}"}) {
		luaL_getmetatable(L, name);
		if (lua_istable(L, -1)) {
			lua_getfield(L, -1, "__index");
			if (lua_istable(L, -1)) {
				lua_getfield(L, -1, "listen");
				if (lua_isfunction(L, -1)) {
					lua_pushcclosure(L, ListenAndNote, 1);
					lua_setfield(L, -2, "listen");
				} else {
					lua_pop(L, 1);
				}
			}
			lua_pop(L, 1);
		}
		lua_pop(L, 1);
	}
	return 1;
}

/// Whether the address is one of this machine's: loopback, or an interface's.
bool IsLocalAddress(bool isV4, const in_addr& v4, const in6_addr& v6) {
	if (isV4 && (ntohl(v4.s_addr) >> 24) == 127) return true;
	if (!isV4 && (IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127))) return true;
	ifaddrs* list = nullptr;
	if (getifaddrs(&list) != 0) return false;
	bool found = false;
	for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
		if (!entry->ifa_addr) continue;
		if (isV4 && entry->ifa_addr->sa_family == AF_INET) {
			sockaddr_in a;
			memcpy(&a, entry->ifa_addr, sizeof(a));
			found = a.sin_addr.s_addr == v4.s_addr;
		} else if (!isV4 && entry->ifa_addr->sa_family == AF_INET6) {
			sockaddr_in6 a;
			memcpy(&a, entry->ifa_addr, sizeof(a));
			found = memcmp(&a.sin6_addr, &v6, sizeof(in6_addr)) == 0;
		}
	}
	freeifaddrs(list);
	return found;
}

/// Whether the socket fd listens; its bound address into `bound`.
bool IsListening(int fd, sockaddr_storage& bound) {
	int listening = 0;
	socklen_t size = sizeof(listening);
	if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) return false;
	socklen_t length = sizeof(bound);
	return getsockname(fd, (sockaddr*)&bound, &length) == 0;
}

/// The bound port, in host order; 0 for another family.
long BoundPort(const sockaddr_storage& bound) {
	if (bound.ss_family == AF_INET) {
		sockaddr_in a;
		memcpy(&a, &bound, sizeof(a));
		return ntohs(a.sin_port);
	}
	if (bound.ss_family == AF_INET6) {
		sockaddr_in6 a;
		memcpy(&a, &bound, sizeof(a));
		return ntohs(a.sin6_port);
	}
	return 0;
}

/// Whether a socket bound there takes connections to the address (port in network order).
/// One bound to every address takes those of this machine only.
bool TakesConnectionsTo(const sockaddr_storage& bound, bool isV4, const in_addr& v4, const in6_addr& v6,
                        uint16_t port) {
	if (bound.ss_family == AF_INET) {
		sockaddr_in a;
		memcpy(&a, &bound, sizeof(a));
		if (a.sin_port != port || !isV4) return false;
		if (a.sin_addr.s_addr == htonl(INADDR_ANY)) return IsLocalAddress(isV4, v4, v6);
		return a.sin_addr.s_addr == v4.s_addr;
	}
	if (bound.ss_family == AF_INET6) {
		sockaddr_in6 a;
		memcpy(&a, &bound, sizeof(a));
		if (a.sin6_port != port) return false;
		if (memcmp(&a.sin6_addr, &in6addr_any, sizeof(in6_addr)) == 0) return IsLocalAddress(isV4, v4, v6);
		bool same = !isV4 && memcmp(&a.sin6_addr, &v6, sizeof(in6_addr)) == 0;
		bool mapped = isV4 && IN6_IS_ADDR_V4MAPPED(&a.sin6_addr) && memcmp(&a.sin6_addr.s6_addr[12], &v4, 4) == 0;
		return same || mapped;
	}
	return false;
}

} // namespace

int LuaSocketListenerOn(const char* ip, long port) {
	if (!ip || !*ip || port <= 0 || port > 65535) return -1;
	in_addr v4 = {};
	in6_addr v6 = {};
	bool isV4 = inet_pton(AF_INET, ip, &v4) == 1;
	if (!isV4 && inet_pton(AF_INET6, ip, &v6) != 1) return -1;
	uint16_t wanted = htons((uint16_t)port);
	std::lock_guard<std::mutex> lock(sListenersMutex);
	int found = -1;
	for (auto it = sListeners.begin(); it != sListeners.end();) {
		sockaddr_storage bound = {};
		if (!IsListening(*it, bound)) {
			it = sListeners.erase(it);  // closed since
			continue;
		}
		if (found < 0 && TakesConnectionsTo(bound, isV4, v4, v6, wanted)) found = *it;
		++it;
	}
	return found;
}

bool LuaSocketListensOnPort(long port) {
	std::lock_guard<std::mutex> lock(sListenersMutex);
	for (int fd : sListeners) {
		sockaddr_storage bound = {};
		if (IsListening(fd, bound) && BoundPort(bound) == port) return true;
	}
	return false;
}

int LuaSocketAcceptRoom(int listener) {
#if defined(__linux__)
	// For a listening socket the system reports its queue of connections waiting for
	// accept (unacked) and the queue's limit (sacked); it holds one more than the limit.
	tcp_info info = {};
	socklen_t size = sizeof(info);
	if (listener < 0 || getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
	    info.tcpi_state != TCP_LISTEN) {
		return -1;
	}
	long room = (long)info.tcpi_sacked + 1 - (long)info.tcpi_unacked;
	return room > 0 ? (int)room : 0;
#else
	(void)listener;
	return -1;
#endif
}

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

	lua_pushcfunction(L, OpenSocketCore);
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

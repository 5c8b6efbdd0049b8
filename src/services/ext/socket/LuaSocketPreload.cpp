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
/// LuaSocket 3.0 from the system's lua-socket package, compiled into the engine and loaded by
/// require("socket"): TCP and UDP sockets, name lookups (socket.dns), select, sleep and gettime.
/// Calls that can fail give nil and an error message ("timeout", "closed", "connection
/// refused"); sockets block until their timeout (settimeout), which is none at first, so a game
/// sets 0 and polls each frame. Debian installs no manual of LuaSocket: these pages describe it.
/// Constant: BLOCKSIZE: the size in bytes of the blocks socket.source and socket.sink move, 2048
/// Constant: _SETSIZE: the most sockets socket.select takes in one of its tables, 1024
/// Constant: _DATAGRAMSIZE: the largest UDP datagram udp:receive reads by default, in bytes (8192)
/// Constant: _SOCKETINVALID: the descriptor getfd gives a socket that has none, -1
/// Field: _VERSION: string: the library's name and version, "LuaSocket 3.0.0"
/// Field: dns: socket.dns: the name lookups
/// Field: sinkt: table: the sink makers socket.sink chooses from, by mode
/// Field: sourcet: table: the source makers socket.source chooses from, by mode
/// Example:
///     local socket = require("socket")
///     local t0 = socket.gettime()
///     socket.sleep(0.1)
///     print(socket.gettime() - t0)

/// Lua: socket.tcp() -> master: socket.tcp.master?, err: string?
/// Makes a TCP socket, not yet bound or connected, of the family its first bind or connect
/// chooses.
/// Return: master: the new socket; nil when the system refused one
/// Return: err: the error message; nil when the socket was made

/// Lua: socket.tcp4() -> master: socket.tcp.master?, err: string?
/// Makes an IPv4 TCP socket, not yet bound or connected.
/// Return: master: the new socket; nil when the system refused one
/// Return: err: the error message; nil when the socket was made

/// Lua: socket.tcp6() -> master: socket.tcp.master?, err: string?
/// Makes an IPv6 TCP socket, not yet bound or connected (IPv6 only).
/// Return: master: the new socket; nil when the system refused one
/// Return: err: the error message; nil when the socket was made

/// Lua: socket.udp() -> udp: socket.udp.unconnected?, err: string?
/// Makes a UDP socket, of the family its first use chooses.
/// Return: udp: the new socket; nil when the system refused one
/// Return: err: the error message; nil when the socket was made

/// Lua: socket.udp4() -> udp: socket.udp.unconnected?, err: string?
/// Makes an IPv4 UDP socket.
/// Return: udp: the new socket; nil when the system refused one
/// Return: err: the error message; nil when the socket was made

/// Lua: socket.udp6() -> udp: socket.udp.unconnected?, err: string?
/// Makes an IPv6 UDP socket.
/// Return: udp: the new socket; nil when the system refused one
/// Return: err: the error message; nil when the socket was made

/// Lua: socket.bind(address: string, port: integer, [backlog: integer = 32]) -> server: socket.tcp.server?, err: string?
/// Makes a TCP server listening on the address ("*" for every one) and port (0 for any free
/// one; getsockname tells which), with its address reusable.
/// Param: address: the local address or host name to listen on; "*" means every address
/// Param: port: the local port, 0 to 65535; 0 lets the system choose a free one
/// Param: backlog: the most connections waiting for accept; absent means 32
/// Return: server: the listening socket; nil when the address could not be bound
/// Return: err: the error message; nil when the server was made

/// Lua: socket.connect(address: string, port: integer, [locaddr: string], [locport: integer], [family: string]) -> client: socket.tcp.client?, err: string?
/// Makes a TCP connection to a host, waiting until it is made or refused.
/// Param: address: the host name or address to connect to
/// Param: port: the port to connect to
/// Param: locaddr: the local address to bind first; absent means any
/// Param: locport: the local port to bind first; absent means any
/// Param: family: "inet" or "inet6" to insist on one; absent means whichever the name gives
/// Return: client: the connected socket; nil when the connection failed
/// Return: err: the error message; nil when the connection was made

/// Lua: socket.connect4(address: string, port: integer, [locaddr: string], [locport: integer]) -> client: socket.tcp.client?, err: string?
/// socket.connect over IPv4 only.
/// Param: address: the host name or address to connect to
/// Param: port: the port to connect to
/// Param: locaddr: the local address to bind first; absent means any
/// Param: locport: the local port to bind first; absent means any
/// Return: client: the connected socket; nil when the connection failed
/// Return: err: the error message; nil when the connection was made

/// Lua: socket.connect6(address: string, port: integer, [locaddr: string], [locport: integer]) -> client: socket.tcp.client?, err: string?
/// socket.connect over IPv6 only.
/// Param: address: the host name or address to connect to
/// Param: port: the port to connect to
/// Param: locaddr: the local address to bind first; absent means any
/// Param: locport: the local port to bind first; absent means any
/// Return: client: the connected socket; nil when the connection failed
/// Return: err: the error message; nil when the connection was made

/// Lua: socket.select(recvt: table?, sendt: table?, [timeout: number]) -> readable: table, writable: table, err: string?
/// Waits until one of the sockets in recvt can be read or one in sendt written, or the timeout
/// passes; at most _SETSIZE sockets a table. Without a timeout (nil or negative) it waits with
/// no end, even with no sockets at all.
/// Param: recvt: the sockets to watch for reading, as an array; nil means none
/// Param: sendt: the sockets to watch for writing, as an array; nil means none
/// Param: timeout: the longest wait in seconds; absent or negative means no end
/// Return: readable: the sockets of recvt that can be read, as an array and by socket
/// Return: writable: the sockets of sendt that can be written, as an array and by socket
/// Return: err: "timeout" when nothing became ready; nil otherwise

/// Lua: socket.gettime() -> seconds: number
/// The time of day in seconds since 1970, to the microsecond.
/// Return: seconds: the seconds since 1970-01-01 UTC, with a fraction

/// Lua: socket.sleep(seconds: number) -> nil
/// Stops the calling thread for a number of seconds (the game's frame too: call it from no
/// frame of a game).
/// Param: seconds: how long to sleep, fractions allowed; 0 or less returns at once

/// Lua: socket.newtry(finalizer: fun()) -> try: fun(...: any): any
/// Makes a try function: it returns its arguments when the first is neither nil nor false, and
/// otherwise calls the finalizer and raises the second as an error that socket.protect catches.
/// Param: finalizer: called before a failing try raises, to close what it must
/// Return: try: the new try function

/// Lua: socket.try(...: any) -> ...: any
/// Returns its arguments when the first is neither nil nor false; otherwise raises the second
/// as an error that socket.protect catches.
/// Param: ...: a call's results, the first telling success
/// Return: ...: the same values, when the first is neither nil nor false

/// Lua: socket.protect(func: fun(...: any): any) -> protected: fun(...: any): any
/// Wraps a function so that an error raised by a try inside it is returned as nil and its
/// message instead; other errors are raised again.
/// Param: func: the function to protect
/// Return: protected: the function that calls func and turns try errors into nil and a message

/// Lua: socket.skip(count: integer, ...: any) -> ...: any
/// Returns its arguments after the first count of them.
/// Param: count: how many of the following arguments to drop
/// Param: ...: the values to pass on
/// Return: ...: the values after the first count

/// Lua: socket.choose(table: table) -> chooser: fun(name: any, ...: any): any
/// Makes a function that calls the table's function named by its first argument ("default"
/// when that is not a string) with the rest, and raises an error (unknown key) for a name the
/// table lacks.
/// Param: table: the functions to choose from, by name
/// Return: chooser: the function that picks by name and calls with the rest

/// Lua: socket.sink(mode: string, sock: userdata) -> sink: fun(chunk: string?, err: string?): any
/// An ltn12 sink writing into a connected TCP socket: mode "close-when-done" closes it at the
/// end, "keep-open" leaves it open, "http-chunked" writes HTTP chunks; another mode raises
/// an error (unknown key).
/// Param: mode: "close-when-done", "keep-open" or "http-chunked"
/// Param: sock: the connected TCP socket written to
/// Return: sink: the ltn12 sink

/// Lua: socket.source(mode: string, sock: userdata, [length: integer]) -> source: fun(): any
/// An ltn12 source reading from a connected TCP socket: mode "until-closed" reads to its end,
/// "by-length" reads length bytes, "http-chunked" reads HTTP chunks; another mode raises
/// an error (unknown key).
/// Param: mode: "until-closed", "by-length" or "http-chunked"
/// Param: sock: the connected TCP socket read from
/// Param: length: the number of bytes mode "by-length" reads; absent for the other modes
/// Return: source: the ltn12 source

/// Lua type: socket.dns
/// Area: Extension modules
/// LuaSocket's name lookups, in the field dns of the socket module. Each waits for the
/// system's resolver, which can take seconds without a network: do them off the frame or once.
/// Made by: require("socket").dns

/// Lua: dns.toip(address: string) -> ip: string?, info: table|string
/// Looks up a host name's first IPv4 address.
/// Param: address: the host name or address to look up
/// Return: ip: the address as text; nil when the name is not found
/// Return: info: the resolved names and addresses (name, alias, ip), or the error message when ip is nil

/// Lua: dns.tohostname(address: string) -> name: string?, info: table|string
/// Looks up the canonical host name of a name or address.
/// Param: address: the host name or address to look up
/// Return: name: the canonical name; nil when it is not found
/// Return: info: the resolved names and addresses (name, alias, ip), or the error message when name is nil

/// Lua: dns.gethostname() -> name: string
/// This machine's host name.
/// Return: name: the host name

/// Lua: dns.getaddrinfo(address: string) -> infos: table?, err: string?
/// Looks up every address of a host name, IPv4 and IPv6.
/// Param: address: the host name or address to look up
/// Return: infos: an array of tables with family ("inet" or "inet6") and addr; nil when the name is not found
/// Return: err: the error message; nil when the lookup succeeded

/// Lua: dns.getnameinfo(address: string, [port: integer]) -> names: table?, service: string?
/// Looks up the host names of an address, and a port's service name.
/// Param: address: the address or host name to look up
/// Param: port: a port whose service name to give; absent means none
/// Return: names: the host names found, as an array; nil when the lookup failed
/// Return: service: the service name of port, or the error message when names is nil; nil without a port

/// Lua type: socket.tcp
/// Area: Extension modules
/// What every TCP socket has, whatever its state: a master (new), a server (listening) or a
/// client (connected). A method of another state raises an error (calling it on bad self).
/// Made by: socket.tcp()

/// Lua: tcp:close() -> one: integer
/// Closes the socket; its other methods then fail with "closed".
/// Return: one: the number 1, always

/// Lua: tcp:dirty() -> dirty: boolean
/// Whether bytes are buffered in the socket, read from the system but not yet by receive.
/// Return: dirty: true when receive has buffered bytes to give

/// Lua: tcp:getfamily() -> family: string
/// The socket's family: "inet4" or "inet6", or "inet4" for a master not yet bound.
/// Return: family: "inet4" or "inet6"

/// Lua: tcp:getfd() -> fd: integer
/// The system's descriptor of the socket, -1 (socket._SOCKETINVALID) while it has none.
/// Return: fd: the descriptor, or -1 when the socket has none

/// Lua: tcp:setfd(fd: integer) -> nil
/// Makes the socket use another descriptor, which it then owns and closes: for sockets made
/// elsewhere, and dangerous with any other.
/// Param: fd: the system descriptor to take over

/// Lua: tcp:getsockname() -> address: string?, port: integer|string, family: string?
/// The local address and port the socket is bound to.
/// Return: address: the local address; nil when the socket has none yet
/// Return: port: the local port, or the error message when address is nil
/// Return: family: "inet" or "inet6"; nil when address is nil

/// Lua: tcp:settimeout(value: number, [mode: string = "b"]) -> one: integer
/// Sets how long one blocking call ("b") or each call as a whole ("t") may wait, in seconds; nil
/// or negative waits with no end, 0 never waits. A mode other than "b" or "t" raises an error
/// (invalid timeout mode).
/// Param: value: the timeout in seconds; negative means no limit
/// Param: mode: "b" for each blocking operation, "t" for the call's total; absent means "b"
/// Return: one: the number 1, always

/// Lua: tcp:gettimeout() -> block: number, total: number
/// The two timeouts settimeout sets, -1 where there is none.
/// Return: block: the timeout of each blocking operation in seconds, -1 for none
/// Return: total: the timeout of a call as a whole in seconds, -1 for none

/// Lua: tcp:getoption(option: string) -> value: any
/// Reads a socket option: "keepalive", "reuseaddr", "reuseport", "tcp-nodelay", "linger",
/// "ipv6-v6only" and others; an unknown name raises an error (unsupported option).
/// Param: option: the option's name
/// Return: value: the option's value (a boolean, or a table for linger); nil and the error message when it cannot be read

/// Lua: tcp:setoption(option: string, [value: any]) -> one: integer?, err: string?
/// Sets a socket option (the names of getoption); an unknown name raises an error (unsupported
/// option).
/// Param: option: the option's name
/// Param: value: its new value: a boolean, or a table with on and timeout for linger; absent for none
/// Return: one: 1 when the option was set; nil when it could not be
/// Return: err: the error message; nil when the option was set

/// Lua type: socket.tcp.master : socket.tcp
/// Area: Extension modules
/// A TCP socket as socket.tcp makes it: bind and listen make it a server, connect a client.
/// Made by: socket.tcp()

/// Lua: master:bind(address: string, port: integer) -> one: integer?, err: string?
/// Binds the socket to a local address ("*" for every one) and port (0 for any free one).
/// Param: address: the local address or host name; "*" means every address
/// Param: port: the local port; 0 lets the system choose a free one
/// Return: one: 1 when bound; nil when the address could not be bound
/// Return: err: the error message; nil when bound

/// Lua: master:setsockname(address: string, port: integer) -> one: integer?, err: string?
/// Another name of bind.
/// Param: address: the local address or host name; "*" means every address
/// Param: port: the local port; 0 lets the system choose a free one
/// Return: one: 1 when bound; nil when the address could not be bound
/// Return: err: the error message; nil when bound

/// Lua: master:connect(address: string, port: integer) -> one: integer?, err: string?
/// Connects to a host and makes the socket a client; with a timeout of 0 it returns nil and
/// "timeout" at once while the connection is under way (select tells when it is made).
/// Param: address: the host name or address to connect to
/// Param: port: the port to connect to
/// Return: one: 1 when connected; nil when the connection failed or is under way
/// Return: err: the error message; nil when connected

/// Lua: master:setpeername(address: string, port: integer) -> one: integer?, err: string?
/// Another name of connect.
/// Param: address: the host name or address to connect to
/// Param: port: the port to connect to
/// Return: one: 1 when connected; nil when the connection failed or is under way
/// Return: err: the error message; nil when connected

/// Lua: master:listen([backlog: integer = 32]) -> one: integer?, err: string?
/// Makes the socket a server that accepts connections, with at most backlog of them waiting.
/// Param: backlog: the most connections waiting for accept; absent means 32
/// Return: one: 1 when listening; nil when the system refused
/// Return: err: the error message; nil when listening

/// Lua type: socket.tcp.server : socket.tcp
/// Area: Extension modules
/// A listening TCP socket, as socket.bind or master:listen makes it.
/// Made by: socket.bind(address, port), such as socket.bind("127.0.0.1", 0)

/// Lua: server:accept() -> client: socket.tcp.client?, err: string?
/// Takes the next connection waiting, waiting up to the timeout for one.
/// Return: client: the connection as a client socket; nil when none came in the timeout
/// Return: err: the error message ("timeout"); nil when a connection was taken

/// Lua type: socket.tcp.client : socket.tcp
/// Area: Extension modules
/// A connected TCP socket, as socket.connect, master:connect or server:accept makes it.
/// Made by: socket.connect(address, port), such as socket.connect("127.0.0.1", 1)

/// Lua: client:getpeername() -> address: string?, port: integer|string, family: string?
/// The address and port of the other end.
/// Return: address: the peer's address; nil when the socket is not connected
/// Return: port: the peer's port, or the error message when address is nil
/// Return: family: "inet" or "inet6"; nil when address is nil

/// Lua: client:getstats() -> received: integer, sent: integer, age: number
/// Bytes received and sent, and the socket's age.
/// Return: received: the bytes received since the socket was made or setstats
/// Return: sent: the bytes sent since the socket was made or setstats
/// Return: age: the socket's age in seconds

/// Lua: client:setstats(received: integer, sent: integer, age: number) -> one: integer?
/// Sets the figures getstats gives.
/// Param: received: the byte count received to set
/// Param: sent: the byte count sent to set
/// Param: age: the age in seconds to set
/// Return: one: 1 when set; nil when the arguments were not numbers

/// Lua: client:receive([pattern: string|integer = "*l"], [prefix: string]) -> data: string?, err: string?, partial: string?
/// Reads a line ("*l", without its end), everything until the connection closes ("*a") or a
/// number of bytes, waiting up to the timeout. Another pattern raises an error (invalid
/// receive pattern).
/// Param: pattern: "*l" for a line, "*a" for all, or a byte count; absent means "*l"
/// Param: prefix: bytes put before what is read; absent means none
/// Return: data: what was read; nil when the read did not complete
/// Return: err: "timeout" or "closed"; nil when the read completed
/// Return: partial: what was read before the timeout or close; nil when the read completed

/// Lua: client:send(data: string, [i: integer = 1], [j: integer = -1]) -> last: integer?, err: string?, sent: integer?
/// Sends bytes i to j of data, waiting up to the timeout.
/// Param: data: the bytes to send
/// Param: i: the first byte of data to send, from 1; absent means 1
/// Param: j: the last byte of data to send; absent means the last
/// Return: last: the index of the last byte sent; nil when not all could be sent
/// Return: err: "timeout" or "closed"; nil when all was sent
/// Return: sent: the index of the last byte sent before the failure; nil when all was sent

/// Lua: client:shutdown([mode: string = "both"]) -> one: integer
/// Ends sending ("send"), receiving ("receive") or both on the connection, leaving the socket
/// open.
/// Param: mode: "send", "receive" or "both"; absent means "both"
/// Return: one: the number 1, always

/// Lua type: socket.udp
/// Area: Extension modules
/// What every UDP socket has, connected to one peer or not.
/// Made by: socket.udp()

/// Lua: udp:close() -> one: integer
/// Closes the socket.
/// Return: one: the number 1, always

/// Lua: udp:dirty() -> dirty: boolean
/// Always false: a UDP socket buffers nothing.
/// Return: dirty: false for every UDP socket

/// Lua: udp:getfamily() -> family: string
/// The socket's family: "inet4" or "inet6".
/// Return: family: "inet4" or "inet6"

/// Lua: udp:getfd() -> fd: integer
/// The system's descriptor of the socket, -1 (socket._SOCKETINVALID) while it has none.
/// Return: fd: the descriptor, or -1 when the socket has none

/// Lua: udp:setfd(fd: integer) -> nil
/// Makes the socket use another descriptor, which it then owns and closes: for sockets made
/// elsewhere, and dangerous with any other.
/// Param: fd: the system descriptor to take over

/// Lua: udp:getsockname() -> address: string?, port: integer|string, family: string?
/// The local address and port the socket is bound to.
/// Return: address: the local address; nil when the socket has none yet
/// Return: port: the local port, or the error message when address is nil
/// Return: family: "inet" or "inet6"; nil when address is nil

/// Lua: udp:settimeout(value: number) -> one: integer
/// Sets how long receive and receivefrom may wait, in seconds; negative waits with no end, 0
/// never waits.
/// Param: value: the timeout in seconds; negative means no limit
/// Return: one: the number 1, always

/// Lua: udp:gettimeout() -> block: number, total: number
/// The timeout settimeout sets, -1 for none.
/// Return: block: the timeout in seconds, -1 for none
/// Return: total: the timeout of a call as a whole in seconds, -1 for none

/// Lua: udp:getoption(option: string) -> value: any
/// Reads a socket option: "broadcast", "dontroute", "reuseaddr", "reuseport",
/// "ip-multicast-ttl" and others; an unknown name raises an error (unsupported option).
/// Param: option: the option's name
/// Return: value: the option's value; nil and the error message when it cannot be read

/// Lua: udp:setoption(option: string, [value: any]) -> one: integer?, err: string?
/// Sets a socket option (the names of getoption, and "ip-add-membership" and
/// "ip-drop-membership" with a table of multiaddr and interface); an unknown name raises an
/// error (unsupported option).
/// Param: option: the option's name
/// Param: value: its new value: a boolean, number or table as the option takes; absent for none
/// Return: one: 1 when the option was set; nil when it could not be
/// Return: err: the error message; nil when the option was set

/// Lua: udp:receive([size: integer]) -> datagram: string?, err: string?
/// Reads the next datagram, waiting up to the timeout; a datagram longer than size is cut.
/// Param: size: the most bytes to read; absent means socket._DATAGRAMSIZE
/// Return: datagram: the datagram's bytes; nil when none came in the timeout
/// Return: err: the error message ("timeout"); nil when a datagram was read

/// Lua: udp:setpeername(address: string, port: integer) -> one: integer?, err: string?
/// Connects the socket to one peer (it becomes connected), or with address "*" disconnects it.
/// Param: address: the peer's host name or address; "*" disconnects
/// Param: port: the peer's port
/// Return: one: 1 when done; nil when the address could not be used
/// Return: err: the error message; nil when done

/// Lua type: socket.udp.unconnected : socket.udp
/// Area: Extension modules
/// A UDP socket that sends to and receives from any peer.
/// Made by: socket.udp()

/// Lua: unconnected:setsockname(address: string, port: integer) -> one: integer?, err: string?
/// Binds the socket to a local address ("*" for every one) and port (0 for any free one).
/// Param: address: the local address or host name; "*" means every address
/// Param: port: the local port; 0 lets the system choose a free one
/// Return: one: 1 when bound; nil when the address could not be bound
/// Return: err: the error message; nil when bound

/// Lua: unconnected:sendto(datagram: string, address: string, port: integer) -> one: integer?, err: string?
/// Sends one datagram to a peer.
/// Param: datagram: the bytes to send, at most about 64 KB
/// Param: address: the peer's IP address or host name
/// Param: port: the peer's port
/// Return: one: 1 when sent; nil when it could not be
/// Return: err: the error message; nil when sent

/// Lua: unconnected:receivefrom([size: integer]) -> datagram: string?, address: string, port: integer?
/// Reads the next datagram and who sent it, waiting up to the timeout.
/// Param: size: the most bytes to read; absent means socket._DATAGRAMSIZE
/// Return: datagram: the datagram's bytes; nil when none came in the timeout
/// Return: address: the sender's address, or the error message when datagram is nil
/// Return: port: the sender's port; nil when datagram is nil

/// Lua type: socket.udp.connected : socket.udp
/// Area: Extension modules
/// A UDP socket connected to one peer, as udp:setpeername makes it.
/// Made by: socket.udp(), then udp:setpeername("127.0.0.1", 9)

/// Lua: connected:send(datagram: string) -> one: integer?, err: string?
/// Sends one datagram to the peer.
/// Param: datagram: the bytes to send, at most about 64 KB
/// Return: one: 1 when sent; nil when it could not be
/// Return: err: the error message; nil when sent

/// Lua: connected:getpeername() -> address: string?, port: integer|string, family: string?
/// The peer's address and port.
/// Return: address: the peer's address; nil when the socket has no peer
/// Return: port: the peer's port, or the error message when address is nil
/// Return: family: "inet" or "inet6"; nil when address is nil

/// Lua module: socket.core
/// Area: Extension modules
/// Made by: require("socket.core")
/// LuaSocket's C core, which require("socket") loads and extends; scripts use socket instead,
/// whose page describes its functions.

/// Lua module: socket.http
/// Area: Extension modules
/// Made by: require("socket.http")
/// LuaSocket's HTTP client (require("socket.http")): socket.http.request(url) returns the body,
/// status code and headers, and socket.http.request{url = ..., method = ..., source = ..., sink =
/// ...} takes ltn12 sources and sinks for the body. Plain HTTP only, and it waits in the calling
/// frame: the engine's KOVAHttpTaskCurl does HTTPS, off the frame.

/// Lua module: socket.ftp
/// Area: Extension modules
/// Made by: require("socket.ftp")
/// LuaSocket's FTP client (require("socket.ftp")): socket.ftp.get(url) and socket.ftp.put(url,
/// data), waiting in the calling frame.

/// Lua module: socket.smtp
/// Area: Extension modules
/// Made by: require("socket.smtp")
/// LuaSocket's SMTP client (require("socket.smtp")): socket.smtp.message builds a mail message as
/// an ltn12 source, socket.smtp.send{from = ..., rcpt = ..., source = ...} sends it.

/// Lua module: socket.url
/// Area: Extension modules
/// Made by: require("socket.url")
/// LuaSocket's URL functions (require("socket.url")): parse, build, escape, unescape and
/// absolute (socket.url.parse(url) gives a table of scheme, host, port, path, query...).

/// Lua module: socket.headers
/// Area: Extension modules
/// Made by: require("socket.headers")
/// LuaSocket's table of HTTP and mail header names in their usual case, used by socket.http and
/// socket.smtp (require("socket.headers")).

/// Lua module: socket.tp
/// Area: Extension modules
/// Made by: require("socket.tp")
/// LuaSocket's helper for line-based protocols (require("socket.tp")), used by its FTP and
/// SMTP clients; scripts seldom need it.

/// Lua module: mime
/// Area: Extension modules
/// Made by: require("mime")
/// LuaSocket's MIME filters (require("mime")): base64, quoted-printable and line-ending
/// encoders and decoders for ltn12 pipelines (mime.encode("base64"), mime.decode("base64"),
/// mime.normalize()), and mime.b64(text) and mime.unb64(text) at once.

/// Lua module: mime.core
/// Area: Extension modules
/// Made by: require("mime.core")
/// The C core of LuaSocket's mime module, which require("mime") loads and extends; scripts use
/// mime instead.

/// Lua module: ltn12
/// Area: Extension modules
/// Made by: require("ltn12")
/// LuaSocket's sources, sinks, filters and pumps for moving data in pieces (require("ltn12")):
/// ltn12.source.string(text), ltn12.sink.table(t), ltn12.pump.all(source, sink) and the like.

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

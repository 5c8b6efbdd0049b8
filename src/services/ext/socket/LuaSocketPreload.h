// LuaSocketPreload.h: places LuaSocket's loaders in package.preload: its two C cores from
// the linked library and its Lua-written modules from bytecode compiled into the program,
// so `require "socket.http"` needs nothing on disk. Nothing loads until a script requires it.
#pragma once

struct lua_State;

int luaopen_socket_preload(lua_State* L);

// A game's own servers: server sockets its scripts made with LuaSocket (their listen), which
// answer only while the game's frames run. Servers of other threads and libraries are not
// counted.

/// The descriptor of the game's server socket that takes connections to ip:port (bound to
/// that address, or to every address when ip is this machine's); -1 when there is none.
/// The descriptor is the script's: valid until the script closes it.
int LuaSocketListenerOn(const char* ip, long port);
/// Whether a game's server socket listens on the port at any address: a cheap first test
/// before a host name is resolved.
bool LuaSocketListensOnPort(long port);
/// How many more connections the listener's queue takes before the system drops new ones
/// until the game accepts some; -1 when the system does not say.
int LuaSocketAcceptRoom(int listener);

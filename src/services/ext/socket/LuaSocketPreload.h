// LuaSocketPreload.h: places LuaSocket's loaders in package.preload: its two C cores from
// the linked library and its Lua-written modules from bytecode compiled into the program,
// so `require "socket.http"` needs nothing on disk. Nothing loads until a script requires it.
#pragma once

struct lua_State;

int luaopen_socket_preload(lua_State* L);

/// Whether a server socket a script made with LuaSocket (its listen) is listening on ip:port,
/// bound to that address or to every address: a game's own server, which answers only while
/// the game's frames run. Servers of other threads and libraries are not counted.
bool LuaSocketListensOn(const char* ip, long port);

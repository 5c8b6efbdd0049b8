// LuaSocketPreload.h: places LuaSocket's loaders in package.preload: its two C cores from
// the linked library and its Lua-written modules from bytecode compiled into the program,
// so `require "socket.http"` needs nothing on disk. Nothing loads until a script requires it.
#pragma once

struct lua_State;

int luaopen_socket_preload(lua_State* L);

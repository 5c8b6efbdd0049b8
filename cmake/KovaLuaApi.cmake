# The Lua API's generated files: scripts/apidoc/apidoc.lua reads the description blocks of
# src/ (docs/api-format.md) and writes the Lua language server's definition files and the
# luacheck standard into build/lua-api at every build where a source changed; `cmake
# --install` and the package put them in share/kova/lua-api. The reference pages in docs/api
# are committed and checked by CTest (tests/docs), not written by the build.
find_program(KOVA_LUAJIT luajit REQUIRED)
set(KOVA_LUA_API_DIR ${CMAKE_BINARY_DIR}/lua-api)
file(GLOB_RECURSE kova_api_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.lua)
add_custom_command(OUTPUT ${KOVA_LUA_API_DIR}/kova_std.lua
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KOVA_LUA_API_DIR}
  COMMAND ${KOVA_LUAJIT} ${PROJECT_SOURCE_DIR}/scripts/apidoc/apidoc.lua
    --root ${PROJECT_SOURCE_DIR} generate --pages - --defs ${KOVA_LUA_API_DIR}
  DEPENDS ${kova_api_sources} ${PROJECT_SOURCE_DIR}/scripts/apidoc/apidoc.lua
    ${PROJECT_SOURCE_DIR}/tests/support/lua/kovatest.lua
  COMMENT "Generating the Lua API's definition files and luacheck standard")
add_custom_target(kova_lua_api ALL DEPENDS ${KOVA_LUA_API_DIR}/kova_std.lua)

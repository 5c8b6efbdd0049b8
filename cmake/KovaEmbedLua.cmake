# kova_embed_lua_bytecode(OUT_HEADERS base_dir module relpath [module relpath ...])
# Compiles Lua sources to LuaJIT bytecode headers at build time (`luajit -b -g -n module`),
# one header per module under <binary dir>/luabc/, named after the module. The sources are
# compiled from base_dir with their relative paths, so the chunk names read "@relpath".
find_program(KOVA_LUAJIT_EXECUTABLE luajit REQUIRED)

function(kova_embed_lua_bytecode out_var base_dir)
  set(headers)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs module relpath)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/luabc/${module}.h)
    add_custom_command(
      OUTPUT ${header}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/luabc
      COMMAND ${KOVA_LUAJIT_EXECUTABLE} -b -g -n ${module} ${relpath} ${header}
      WORKING_DIRECTORY ${base_dir}
      DEPENDS ${base_dir}/${relpath}
      COMMENT "Compiling ${relpath} to bytecode"
      VERBATIM)
    list(APPEND headers ${header})
  endwhile()
  set(${out_var} ${headers} PARENT_SCOPE)
endfunction()

# CheckInstall.cmake: installs a build tree as the package does (stripped) into a temporary
# prefix, checks what is there, and runs the installed kova on an installed sample: its frame
# must be byte for byte the build's.
#   cmake -DBUILD=<build dir> -DWORK=<temporary folder> -DKOVA=<the build's kova>
#         -DREADELF=<readelf> -DSAMPLES=<samples folder> -DSAMPLE=<name> -P CheckInstall.cmake
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/usr)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} --strip
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status})\n${out}${err}")
endif()

# The programs, stripped.
foreach(program kova kova_grammar_tables)
  if(NOT EXISTS ${prefix}/bin/${program})
    message(FATAL_ERROR "${program} was not installed")
  endif()
  execute_process(COMMAND ${READELF} -S -W ${prefix}/bin/${program} OUTPUT_VARIABLE sections RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR sections MATCHES "\\.symtab|\\.debug_")
    message(FATAL_ERROR "${program} was installed with its symbols or debug sections")
  endif()
endforeach()

# The README and the copyright file; every sample where the README says they are.
foreach(doc README.md copyright)
  if(NOT EXISTS ${prefix}/share/doc/kova/${doc})
    message(FATAL_ERROR "share/doc/kova/${doc} was not installed")
  endif()
endforeach()
file(READ ${prefix}/share/doc/kova/README.md readme)
string(FIND "${readme}" "/usr/share/kova/samples" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed README does not say the samples are in /usr/share/kova/samples")
endif()
file(GLOB mains RELATIVE ${SAMPLES} ${SAMPLES}/*/main.lua)
foreach(main ${mains})
  if(NOT EXISTS ${prefix}/share/kova/samples/${main})
    message(FATAL_ERROR "share/kova/samples/${main} was not installed")
  endif()
endforeach()

# The installed kova draws the installed sample as the build's kova draws the source one.
foreach(which installed build)
  if(which STREQUAL "installed")
    set(program ${prefix}/bin/kova)
    set(game ${prefix}/share/kova/samples/${SAMPLE})
  else()
    set(program ${KOVA})
    set(game ${SAMPLES}/${SAMPLE})
  endif()
  execute_process(COMMAND ${program} --headless --frames 30 --screenshot ${WORK}/${which}.png ${game}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${which} kova failed on ${SAMPLE} (${status})\n${out}${err}")
  endif()
endforeach()
file(SHA256 ${WORK}/installed.png installed)
file(SHA256 ${WORK}/build.png build)
if(NOT installed STREQUAL build)
  message(FATAL_ERROR "the installed kova's frame differs from the build's")
endif()
file(REMOVE_RECURSE ${WORK})

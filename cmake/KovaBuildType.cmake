# KovaBuildType.cmake: the default build type and optimisation level, and when the builder's
# own choice wins. Called from the top-level CMakeLists.txt (and from the test project in
# tests/build, which checks it): kova_note_given_flags() before project(),
# kova_default_flags() after it.

# The flag lines the project's optimised builds use.
set(KOVA_FLAGS_RELWITHDEBINFO_DEFAULT "-O3 -g -DNDEBUG")
set(KOVA_FLAGS_RELEASE_DEFAULT "-O3 -DNDEBUG")

# Notes which optimisation flags the builder chose, read before project() fills in CMake's own
# defaults: a flag line in the cache now came from the command line, unless it is the one this
# file set in an earlier configure of the folder (recorded beside it) or the project's own line
# (a folder configured before the record was kept).
macro(kova_note_given_flags)
  foreach(lang C CXX)
    foreach(config RELWITHDEBINFO RELEASE)
      set(KOVA_${lang}_${config}_GIVEN OFF)
      if(DEFINED CACHE{CMAKE_${lang}_FLAGS_${config}}
         AND NOT "${CMAKE_${lang}_FLAGS_${config}}" STREQUAL "${KOVA_${lang}_FLAGS_${config}_SET}"
         AND NOT "${CMAKE_${lang}_FLAGS_${config}}" STREQUAL "${KOVA_FLAGS_${config}_DEFAULT}")
        set(KOVA_${lang}_${config}_GIVEN ON)
      endif()
    endforeach()
  endforeach()
endmacro()

macro(kova_default_flags)
  # With no build type, the default is RelWithDebInfo, unless the builder's own flags
  # (CFLAGS/CXXFLAGS, or CMAKE_<LANG>_FLAGS) name an optimisation level, as distributions
  # build: then the build type is None, which adds no flags of its own, and that level stays.
  if(NOT CMAKE_BUILD_TYPE)
    if("${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "(^| )-O")
      set(CMAKE_BUILD_TYPE None)
    else()
      set(CMAKE_BUILD_TYPE RelWithDebInfo)
    endif()
  endif()
  # The default build (RelWithDebInfo) optimises at -O3, as Release does, keeping its debug
  # information: -O3 runs the sprite frame in about 8 % fewer instructions than CMake's -O2 and
  # costs the one-file rebuild little (see README, Builds). A flag line the builder gave on
  # the command line stays as given, even when it is CMake's own default.
  foreach(lang C CXX)
    if(NOT KOVA_${lang}_RELWITHDEBINFO_GIVEN)
      set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${KOVA_FLAGS_RELWITHDEBINFO_DEFAULT}" CACHE STRING
        "Flags used by the ${lang} compiler during RelWithDebInfo builds." FORCE)
    endif()
    foreach(config RELWITHDEBINFO RELEASE)
      if(NOT KOVA_${lang}_${config}_GIVEN)
        set(KOVA_${lang}_FLAGS_${config}_SET "${CMAKE_${lang}_FLAGS_${config}}" CACHE INTERNAL
          "The ${config} flag line as the build chose it, not the builder")
      endif()
    endforeach()
  endforeach()
  # The test programs' own sources compile at -O1 where the level is the project's (Release and
  # RelWithDebInfo as this file leaves them): they are long runs of assertions, which -O3 takes
  # about 1.6 times as long to compile and runs no faster in any way a test notices; the engine
  # they test keeps the build's level. A level the builder chose applies to the tests as well.
  set(KOVA_TEST_COMPILE_OPTIONS "")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" kova_config)
  if((kova_config STREQUAL "RELWITHDEBINFO" OR kova_config STREQUAL "RELEASE")
     AND NOT KOVA_CXX_${kova_config}_GIVEN)
    set(KOVA_TEST_COMPILE_OPTIONS -O1)
  endif()
endmacro()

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
  # With no build type, the default is RelWithDebInfo, unless the builder's own flags name an
  # optimisation level, as distributions build. Each language is judged by its own flags
  # (CFLAGS and CMAKE_C_FLAGS for C, CXXFLAGS and CMAKE_CXX_FLAGS for C++): when both name one,
  # the build type is None, which adds no flags of its own, and those levels stay; when only
  # one does, the build stays RelWithDebInfo and that language's RelWithDebInfo line adds
  # nothing (below), while the other keeps the project's level.
  set(kova_own_level "")
  foreach(lang C CXX)
    if(" ${CMAKE_${lang}_FLAGS}" MATCHES " -O")
      list(APPEND kova_own_level ${lang})
    endif()
  endforeach()
  set(kova_own_level_applies OFF)
  if(NOT CMAKE_BUILD_TYPE)
    list(LENGTH kova_own_level kova_own_level_count)
    if(kova_own_level_count EQUAL 2)
      set(CMAKE_BUILD_TYPE None)
    else()
      set(CMAKE_BUILD_TYPE RelWithDebInfo)
      set(kova_own_level_applies ON)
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
  # A language whose own flags name a level, in a build whose type the project chose: its
  # RelWithDebInfo line adds nothing, as None would (unless given on the command line).
  if(kova_own_level_applies)
    foreach(lang ${kova_own_level})
      if(NOT KOVA_${lang}_RELWITHDEBINFO_GIVEN)
        set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "")
      endif()
    endforeach()
  endif()
  # The test programs' own sources compile at -O1 where the level is the project's (Release and
  # RelWithDebInfo as this file leaves them): they are long runs of assertions, which -O3 takes
  # about 1.6 times as long to compile and runs no faster in any way a test notices; the engine
  # they test keeps the build's level. A level the builder chose for a language applies to that
  # language's test sources as well.
  set(KOVA_TEST_COMPILE_OPTIONS "")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" kova_config)
  if(kova_config STREQUAL "RELWITHDEBINFO" OR kova_config STREQUAL "RELEASE")
    foreach(lang C CXX)
      if(NOT KOVA_${lang}_${kova_config}_GIVEN
         AND NOT (kova_own_level_applies AND lang IN_LIST kova_own_level))
        list(APPEND KOVA_TEST_COMPILE_OPTIONS "$<$<COMPILE_LANGUAGE:${lang}>:-O1>")
      endif()
    endforeach()
  endif()
endmacro()

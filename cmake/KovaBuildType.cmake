# KovaBuildType.cmake: the default build type and optimisation level, and when the builder's
# own choice wins. Called from the top-level CMakeLists.txt (and from the test project in
# tests/build, which checks it): kova_note_given_flags() before project(),
# kova_default_flags() after it.

# Notes which optimisation flags the builder chose, read before project() fills in CMake's own
# defaults: a RelWithDebInfo flag line in the cache now came from the command line (or from an
# earlier configure of this folder, which made the same choice).
macro(kova_note_given_flags)
  foreach(lang C CXX)
    if(DEFINED CACHE{CMAKE_${lang}_FLAGS_RELWITHDEBINFO})
      set(KOVA_${lang}_RELWITHDEBINFO_GIVEN ON)
    endif()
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
      set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O3 -g -DNDEBUG" CACHE STRING
        "Flags used by the ${lang} compiler during RelWithDebInfo builds." FORCE)
    endif()
  endforeach()
endmacro()

# Whole-program optimisation for the builds users run: link-time optimisation (KOVA_LTO) and
# profile-guided optimisation (KOVA_PGO). Neither is for the edit-test loop: an LTO link of the
# engine takes tens of seconds, once for every program that links it (`make test` links dozens),
# so the plain build leaves both off and `make deb`, `make bench` and `make deb-pgo` turn them
# on in build folders of their own (see the Makefile and README, Builds).

# The sanitizers and the fuzzers need the instrumented code exactly as each file compiles it.
if(KOVA_SANITIZE OR KOVA_TSAN OR KOVA_FUZZ)
  if(KOVA_LTO OR KOVA_PGO)
    message(STATUS "KOVA_LTO and KOVA_PGO are off under the sanitizers and fuzzing")
  endif()
  return()
endif()

if(KOVA_LTO)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT kova_lto_supported OUTPUT kova_lto_output LANGUAGES C CXX)
  if(kova_lto_supported)
    # Every target, the static libraries included: the gain is in inlining across them.
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
    message(STATUS "Link-time optimisation on")
  else()
    message(WARNING "KOVA_LTO: this compiler cannot optimise at link time; building without it:\n${kova_lto_output}")
  endif()
endif()

if(NOT KOVA_PGO STREQUAL "" AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "KOVA_PGO: the profile steps here are GCC's")
endif()
if(KOVA_PGO STREQUAL "generate")
  # Counters updated atomically: the mixer and the loaders run on threads of their own.
  add_compile_options(-fprofile-generate=${KOVA_PGO_DIR} -fprofile-update=prefer-atomic)
  add_link_options(-fprofile-generate=${KOVA_PGO_DIR})
elseif(KOVA_PGO STREQUAL "use")
  if(NOT IS_DIRECTORY "${KOVA_PGO_DIR}")
    message(FATAL_ERROR "KOVA_PGO=use: no profiles in ${KOVA_PGO_DIR}; build with KOVA_PGO=generate and run scripts/pgo-train.sh first")
  endif()
  # The profiles are named after each object's path, so they are read by the build folder that
  # wrote them. Code the training never ran is optimised as without profiles rather than for size
  # (-fprofile-partial-training); files it never reached are no warning, and a function changed
  # since the training is built without its profile, with a warning instead of GCC's error.
  add_compile_options(-fprofile-use=${KOVA_PGO_DIR} -fprofile-partial-training -Wno-missing-profile
    -Wno-error=coverage-mismatch)
  add_link_options(-fprofile-use=${KOVA_PGO_DIR} -fprofile-partial-training)
elseif(NOT KOVA_PGO STREQUAL "")
  message(FATAL_ERROR "KOVA_PGO must be empty, generate or use (is \"${KOVA_PGO}\")")
endif()

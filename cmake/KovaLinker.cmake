# KovaLinker.cmake: the linker of the developer's, CI's and the sanitizer builds. Every test
# program links the whole engine (81 programs in `make test`, 55 in the sanitizer build): GNU
# ld took 2.35 s of CPU a program where mold took 0.56 (seven of them, Release), and 3.9 s
# against 1.6 under AddressSanitizer; about 8 % of a cold plain build's CPU goes. KOVA_LINKER
# names the linker (-fuse-ld=...):
# "auto" takes mold when it is installed (scripts/install-deps.sh installs it) and the
# compiler can use it, the compiler's default otherwise; "default" leaves the compiler's
# choice. The builds users get (link-time or profile-guided optimisation) keep the compiler's
# default linker, which runs GCC's link-time plugin as the toolchain expects.
set(KOVA_LINKER "auto" CACHE STRING "Linker for -fuse-ld (auto: mold when installed; default: the compiler's)")
if(KOVA_LINKER STREQUAL "default" OR KOVA_LTO OR NOT KOVA_PGO STREQUAL "")
  return()
endif()
set(kova_linker "${KOVA_LINKER}")
if(kova_linker STREQUAL "auto")
  find_program(KOVA_MOLD mold)
  if(NOT KOVA_MOLD)
    return()
  endif()
  set(kova_linker mold)
endif()
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=${kova_linker}" KOVA_LINKER_WORKS_${kova_linker})
if(KOVA_LINKER_WORKS_${kova_linker})
  add_link_options(-fuse-ld=${kova_linker})
elseif(NOT KOVA_LINKER STREQUAL "auto")
  message(FATAL_ERROR "KOVA_LINKER: the compiler cannot link with -fuse-ld=${kova_linker}")
endif()

# KovaLinker.cmake: the linker of the developer's, CI's and the sanitizer builds. Every test
# program links the whole engine (81 programs in `make test`, 55 in the sanitizer build), and
# GNU ld takes about three times LLVM's lld's CPU for each (2.4 s against 0.75 for
# kova_scene_tests, Release): about 7 % of a cold plain build's CPU. mold, faster still, is
# not used: the host it links loses the web view's second page (golden.web_two_pages) and
# lua.host.web_view times out, where GNU ld, gold and lld pass. KOVA_LINKER names the linker
# (-fuse-ld=...): "auto" takes lld when it is installed (scripts/install-deps.sh installs it)
# and the compiler can use it, the compiler's default otherwise; "default" leaves the
# compiler's choice. The builds users get (link-time or profile-guided optimisation) keep the compiler's
# default linker, which runs GCC's link-time plugin as the toolchain expects.
set(KOVA_LINKER "auto" CACHE STRING "Linker for -fuse-ld (auto: lld when installed; default: the compiler's)")
if(KOVA_LINKER STREQUAL "default" OR KOVA_LTO OR NOT KOVA_PGO STREQUAL "")
  return()
endif()
set(kova_linker "${KOVA_LINKER}")
if(kova_linker STREQUAL "auto")
  find_program(KOVA_LLD ld.lld)
  if(NOT KOVA_LLD)
    return()
  endif()
  set(kova_linker lld)
endif()
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=${kova_linker}" KOVA_LINKER_WORKS_${kova_linker})
if(KOVA_LINKER_WORKS_${kova_linker})
  add_link_options(-fuse-ld=${kova_linker})
elseif(NOT KOVA_LINKER STREQUAL "auto")
  message(FATAL_ERROR "KOVA_LINKER: the compiler cannot link with -fuse-ld=${kova_linker}")
endif()

# KovaLinker.cmake: the linker of the developer's, CI's and the sanitizer builds. Every test
# program links the whole engine (81 programs in `make test`, 55 in the sanitizer build), and
# GNU ld (bfd) takes about three times gold's CPU for each (2.4 s against 0.7 for
# kova_scene_tests, Release): about 7 % of a cold plain build's CPU. gold comes with binutils,
# which every build already has; lld links as fast but brings LLVM's library (110 MB), and
# mold, faster still, links a host that loses the web view's second page
# (golden.web_two_pages) and times out in lua.host.web_view, where bfd, gold and lld pass.
# KOVA_LINKER names the linker (-fuse-ld=...): "auto" takes gold when the compiler can use
# it, the compiler's default otherwise; "default" leaves the compiler's choice. The builds
# users get (link-time or profile-guided optimisation) keep the compiler's default linker,
# which runs GCC's link-time plugin as the toolchain expects.
set(KOVA_LINKER "auto" CACHE STRING "Linker for -fuse-ld (auto: gold where the compiler can use it; default: the compiler's)")
if(KOVA_LINKER STREQUAL "default" OR KOVA_LTO OR NOT KOVA_PGO STREQUAL "")
  return()
endif()
set(kova_linker "${KOVA_LINKER}")
if(kova_linker STREQUAL "auto")
  set(kova_linker gold)
endif()
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=${kova_linker}" KOVA_LINKER_WORKS_${kova_linker})
if(KOVA_LINKER_WORKS_${kova_linker})
  add_link_options(-fuse-ld=${kova_linker})
elseif(NOT KOVA_LINKER STREQUAL "auto")
  message(FATAL_ERROR "KOVA_LINKER: the compiler cannot link with -fuse-ld=${kova_linker}")
endif()

# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(OPENSSL_PC REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(SDL2_PC REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(CURL_PC REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(CARES_PC REQUIRED IMPORTED_TARGET libcares)
pkg_check_modules(BOX2D_PC REQUIRED IMPORTED_TARGET box2d)

if(KOVA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KOVA_BENCH)
  find_package(benchmark REQUIRED)
endif()

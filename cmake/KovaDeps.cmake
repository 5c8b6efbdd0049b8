# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(OPENSSL_PC REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(SDL2_PC REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(CURL_PC REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(CARES_PC REQUIRED IMPORTED_TARGET libcares)
# Image codecs: libpng 1.6, libjpeg-turbo (version 62 interface), libwebp 1.2.
pkg_check_modules(PNG_PC REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG_PC REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(WEBP_PC REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(WEBPDEMUX_PC REQUIRED IMPORTED_TARGET libwebpdemux)

find_package(GTest)
find_package(benchmark QUIET)

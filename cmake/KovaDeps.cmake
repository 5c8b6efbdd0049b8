# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(OPENSSL_PC REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(SDL2_PC REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(CURL_PC REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(CARES_PC REQUIRED IMPORTED_TARGET libcares)
pkg_check_modules(VORBISFILE_PC REQUIRED IMPORTED_TARGET vorbisfile)
# The audio tests write their Ogg fixtures with the encoder.
pkg_check_modules(VORBISENC_PC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(SNDFILE_PC REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SAMPLERATE_PC REQUIRED IMPORTED_TARGET samplerate)

find_package(GTest)
find_package(benchmark QUIET)

# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(OPENSSL_PC REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(SDL2_PC REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EGL_PC REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2_PC REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(PNG_PC REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(CURL_PC REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(CARES_PC REQUIRED IMPORTED_TARGET libcares)
pkg_check_modules(TINYXML2_PC REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(JANSSON_PC REQUIRED IMPORTED_TARGET jansson)
pkg_check_modules(VORBISFILE_PC REQUIRED IMPORTED_TARGET vorbisfile)
# The audio tests write their Ogg fixtures with the encoder.
pkg_check_modules(VORBISENC_PC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(SNDFILE_PC REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SAMPLERATE_PC REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(BOX2D_PC REQUIRED IMPORTED_TARGET box2d)
# Image codecs: libpng 1.6, libjpeg-turbo (version 62 interface), libwebp 1.2.
pkg_check_modules(JPEG_PC REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(WEBP_PC REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(WEBPDEMUX_PC REQUIRED IMPORTED_TARGET libwebpdemux)
# Fonts: FreeType renders outline glyphs; fontconfig finds installed faces by name.
pkg_check_modules(FREETYPE_PC REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG_PC REQUIRED IMPORTED_TARGET fontconfig)
# Desktop notifications: libnotify over the session bus.
pkg_check_modules(LIBNOTIFY_PC REQUIRED IMPORTED_TARGET libnotify)
# Movies: FFmpeg's libraries demux, decode and convert pictures and sound. The host compiles
# against these headers and opens the libraries they name at run time.
pkg_check_modules(FFMPEG_PC REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
# Web views (WPE WebKit with its FDO backend) need nothing at build time: the host declares the
# few functions it calls itself (src/host/web/KovaWebApi.h) and opens the runtime libraries when
# the first web view is made.
# The window's true size on X11 (SDL reports the screen's for a full-screen window that no
# window manager resized).
pkg_check_modules(X11_PC REQUIRED IMPORTED_TARGET x11)

if(KOVA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KOVA_BENCH)
  find_package(benchmark REQUIRED)
endif()

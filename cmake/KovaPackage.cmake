# Installing and packaging: `cmake --install` puts the host program, the grammar table tool
# (built with the tests), the samples (their scripts keep their execute bits), the Lua API's
# definition files and luacheck standard (share/kova/lua-api), the manual page kova(6), the
# README with the reference and guides it links to, the changelog and the copyright file under
# the prefix
# (`--strip` strips the programs); `make deb` (CPack) builds just those (kova_package) and
# packages them stripped, their debug information in a package of its own. The package's
# dependencies are the runtime packages of the libraries kova links, found by dpkg-shlibdeps,
# plus the GL driver and font the host loads at run time.
include(GNUInstallDirs)
# Who the package names as its maintainer (Maintainer, the copyright file's Upstream-Contact,
# the changelog's sign-off).
set(KOVA_PACKAGE_MAINTAINER "kova developers <maintainers@kova-engine.invalid>" CACHE STRING
  "the package's maintainer, as \"Name <address>\"")
find_program(KOVA_GZIP gzip REQUIRED)

# The engine's version is written once, in its own header.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/sim/loop/KOVAVersion.h version_line REGEX "KOVA_VERSION = \"[0-9.]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" KOVA_VERSION "${version_line}")

# The manual page, the changelog and the copyright file with the version and the maintainer
# filled in; Debian keeps manual pages and changelogs compressed (gzip -9n: no name or time,
# so a build makes the same bytes).
set(KOVA_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/kova.6.in ${KOVA_PACKAGING_DIR}/kova.6 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${KOVA_PACKAGING_DIR}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${KOVA_PACKAGING_DIR}/copyright @ONLY)
foreach(doc kova.6 changelog)
  add_custom_command(OUTPUT ${KOVA_PACKAGING_DIR}/${doc}.gz
    COMMAND ${KOVA_GZIP} -9n -c ${KOVA_PACKAGING_DIR}/${doc} > ${KOVA_PACKAGING_DIR}/${doc}.gz
    DEPENDS ${KOVA_PACKAGING_DIR}/${doc}
    COMMENT "Compressing ${doc}")
endforeach()
add_custom_target(kova_package_docs ALL DEPENDS ${KOVA_PACKAGING_DIR}/kova.6.gz ${KOVA_PACKAGING_DIR}/changelog.gz)
# Installing builds nothing: `make deb` builds what the package holds (kova_package), not
# every test and benchmark of the tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(KOVA_PACKAGE_PROGRAMS kova)
if(TARGET kova_grammar_tables)
  list(APPEND KOVA_PACKAGE_PROGRAMS kova_grammar_tables)
endif()
add_custom_target(kova_package DEPENDS ${KOVA_PACKAGE_PROGRAMS} kova_lua_api kova_package_docs)
install(TARGETS ${KOVA_PACKAGE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The samples where the README says a package puts them (share/kova/samples), so the first
# run needs no source tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kova/samples
  USE_SOURCE_PERMISSIONS)
# Definition files for editors and the luacheck standard (README: "Editors and luacheck").
install(DIRECTORY ${KOVA_LUA_API_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kova/lua-api)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${KOVA_PACKAGING_DIR}/copyright ${KOVA_PACKAGING_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What the README links to, where its relative links resolve beside it: the API reference
# (docs/api, whose index links to docs/api-format.md), the shader guide (docs/shaders.md), and
# the sample picture it shows (samples/tilemap/expected.png; the samples themselves are in
# share/kova/samples).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/samples/tilemap/expected.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/samples/tilemap)
install(FILES ${KOVA_PACKAGING_DIR}/kova.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kova)
set(CPACK_PACKAGE_VERSION ${KOVA_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lua-scripted 2D game engine and its desktop host")
set(CPACK_PACKAGE_CONTACT "${KOVA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOVA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs' debug information goes into kova-dbgsym (a .ddeb beside the package), which
# leaves them stripped in the package itself.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri, fonts-dejavu-core")
# The movie libraries are opened at run time (the package scan cannot see them): recommended,
# by the Debian package of each library's major version the build was compiled against.
set(kova_movie_packages)
foreach(library avformat avcodec swscale swresample avutil)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_PC_lib${library}_VERSION}")
  list(APPEND kova_movie_packages "lib${library}${major}")
endforeach()
# So are the web view's (src/host/web/KovaWebLibrary.cpp): WPE WebKit and its FDO backend, by
# their runtime packages; without them a web view is a stand-in whose loads fail.
# GStreamer's plugins play a page's sound and video (src/host/web/KovaWebMedia.cpp): without
# them a page's media fail. The bad set only quiets WebKit's lines about a missing
# fakevideosink and WebVTT encoder, at some sixty packages: suggested.
set(kova_web_packages libwpewebkit-1.1-0 libwpebackend-fdo-1.0-1 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-gl)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gstreamer1.0-plugins-bad")
list(JOIN kova_movie_packages ", " movie_recommends)
list(JOIN kova_web_packages ", " web_recommends)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${movie_recommends}, ${web_recommends}")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)

# Installing and packaging: `cmake --install` puts the host program, the grammar table tool
# (built with the tests) and the README under the prefix; `make deb` (CPack) builds a Debian
# package whose dependencies are the runtime packages of the libraries kova links, found by
# dpkg-shlibdeps, plus the GL driver and font the host loads at run time.
include(GNUInstallDirs)
install(TARGETS kova RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kova_grammar_tables)
  install(TARGETS kova_grammar_tables RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The engine's version is written once, in its own header.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/sim/loop/KOVAVersion.h version_line REGEX "KOVA_VERSION = \"[0-9.]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" KOVA_VERSION "${version_line}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kova)
set(CPACK_PACKAGE_VERSION ${KOVA_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lua-scripted 2D game engine and its desktop host")
set(CPACK_PACKAGE_CONTACT "kova developers <kova@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri, fonts-dejavu-core")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)

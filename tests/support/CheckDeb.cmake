# CheckDeb.cmake: builds the Debian package of a build tree into a temporary folder, checks
# its dependencies name the runtime libraries, unpacks it into a temporary root and runs the
# kova installed there on a game.
#   cmake -DBUILD=<build dir> -DWORK=<temporary folder> -DGAME=<game folder> -P CheckDeb.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND cpack -G DEB -B ${WORK}/out WORKING_DIRECTORY ${BUILD}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status})\n${out}${err}")
endif()
file(GLOB debs ${WORK}/out/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()
execute_process(COMMAND dpkg-deb -f ${debs} Depends OUTPUT_VARIABLE depends RESULT_VARIABLE status)
foreach(package libsdl2 libluajit libnotify libcurl libegl-mesa0)
  if(NOT depends MATCHES "${package}")
    message(FATAL_ERROR "the package does not depend on ${package}: ${depends}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb -x ${debs} ${WORK}/root RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/root/usr/bin/kova OR NOT EXISTS ${WORK}/root/usr/share/doc/kova/README.md)
  message(FATAL_ERROR "the package did not unpack kova and its README")
endif()
execute_process(COMMAND ${WORK}/root/usr/bin/kova --headless --frames 3 ${GAME}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "hello from kova")
  message(FATAL_ERROR "the installed kova failed (${status})\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})

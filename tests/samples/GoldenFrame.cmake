# GoldenFrame.cmake: runs a sample headless for a fixed number of frames, takes its last frame
# and compares it with the sample's expected.png (compare_frame.lua). On a mismatch the actual
# frame and a difference image stay in OUT_DIR. With KOVA_UPDATE_GOLDEN=1 in the environment
# the frame becomes the new reference instead (scripts/update-golden.sh). With -DTEST=ON the
# sample is a test (kova --test) that ends the run itself once what it waits for happened,
# FRAMES at most, and its last frame is the one compared.
#   cmake -DKOVA=<host> -DGAME=<sample folder> -DNAME=<name> -DFRAMES=<n> -DTOLERANCE=<0-255>
#         -DSHARE=<0-1> -DOUT_DIR=<folder> -DCOMPARE=<compare_frame.lua> [-DTEST=ON] -P GoldenFrame.cmake
file(MAKE_DIRECTORY "${OUT_DIR}")
set(actual "${OUT_DIR}/${NAME}.actual.png")
set(diff "${OUT_DIR}/${NAME}.diff.png")
set(expected "${GAME}/expected.png")
file(REMOVE "${actual}" "${diff}")

set(test_mode)
if(TEST)
  set(test_mode --test)
endif()
execute_process(COMMAND "${KOVA}" --headless ${test_mode} --frames ${FRAMES} --screenshot "${actual}" "${GAME}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME} exited with ${status}\n--- stdout\n${out}--- stderr\n${err}")
endif()

if("$ENV{KOVA_UPDATE_GOLDEN}" STREQUAL "1")
  file(COPY_FILE "${actual}" "${expected}")
  message(STATUS "updated ${expected}")
  return()
endif()
if(NOT EXISTS "${expected}")
  message(FATAL_ERROR "${NAME} has no reference ${expected}: scripts/update-golden.sh makes one")
endif()

set(ENV{KOVA_GOLDEN_ACTUAL} "${actual}")
set(ENV{KOVA_GOLDEN_EXPECTED} "${expected}")
set(ENV{KOVA_GOLDEN_DIFF} "${diff}")
set(ENV{KOVA_GOLDEN_TOLERANCE} "${TOLERANCE}")
set(ENV{KOVA_GOLDEN_SHARE} "${SHARE}")
execute_process(COMMAND "${KOVA}" --headless --test --frames 1 "${COMPARE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME}: the frame does not match its reference\n${out}${err}")
endif()
file(REMOVE "${actual}")
message(STATUS "${out}")

# CheckRun.cmake: runs a command and checks its exact exit status and output, for tests where
# CTest's own properties cannot tell one failure from another (WILL_FAIL passes any failure,
# a wrong fixture path included).
#   cmake -DRUN=<exe|arg|arg...> -DEXIT=<status> [-DEXPECT=<line|line...>]
#         [-DABSENT=<text|text...>] [-DTWICE=ON] -P CheckRun.cmake
# RUN, EXPECT and ABSENT separate their items with '|'. Every EXPECT item must be a whole line
# of the output (standard output, then standard error); an item starting with "..." must end
# a line (Lua shortens long script paths in its messages, so paths are matched by their
# tail); an item ending with "..." must start a line (for lines that end in measurements).
# No ABSENT item may appear anywhere. TWICE runs the command a second time and
# requires the very same output.
# In the sanitizer build a run whose leak check could not run (tests/support/sanitizer_launcher.sh
# says so, with the program's own status) is checked against that status, and a check that
# holds then ends "CheckRun: skipped: ..." (the host checks' SKIP_REGULAR_EXPRESSION), not ok.
string(REPLACE "|" ";" command "${RUN}")
set(unchecked OFF)

function(run_once out_var)
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if("${err}" MATCHES "sanitizer_launcher: the leak check could not run; the program's own status: ([0-9a-z]+)")
    set(status "${CMAKE_MATCH_1}")
    set(unchecked ON PARENT_SCOPE)
  endif()
  if(NOT "${status}" STREQUAL "${EXIT}")
    message(FATAL_ERROR "exit status ${status}, expected ${EXIT}\n--- stdout\n${out}--- stderr\n${err}")
  endif()
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

run_once(output)
if(DEFINED EXPECT AND NOT "${EXPECT}" STREQUAL "")
  string(REPLACE "|" ";" lines "${EXPECT}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\.\\.\\.(.*)$")
      string(FIND "${output}\n" "${CMAKE_MATCH_1}\n" at)
    elseif(line MATCHES "^(.*)\\.\\.\\.$")
      string(FIND "\n${output}" "\n${CMAKE_MATCH_1}" at)
    else()
      string(FIND "\n${output}\n" "\n${line}\n" at)
    endif()
    if(at EQUAL -1)
      message(FATAL_ERROR "missing line: ${line}\n--- output\n${output}")
    endif()
  endforeach()
endif()
if(DEFINED ABSENT AND NOT "${ABSENT}" STREQUAL "")
  string(REPLACE "|" ";" texts "${ABSENT}")
  foreach(text IN LISTS texts)
    string(FIND "${output}" "${text}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "unexpected text: ${text}\n--- output\n${output}")
    endif()
  endforeach()
endif()
if(TWICE)
  run_once(second)
  if(NOT "${second}" STREQUAL "${output}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/first.txt "${output}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/second.txt "${second}")
    message(FATAL_ERROR "the second run printed something else (see first.txt and second.txt in ${CMAKE_CURRENT_BINARY_DIR})")
  endif()
endif()
if(unchecked)
  message(STATUS "CheckRun: skipped: exit ${EXIT} and the output held, but the leak check could not run")
else()
  message(STATUS "ok: exit ${EXIT}")
endif()

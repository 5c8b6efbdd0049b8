# CheckManual.cmake: the manual page and `kova --help` name the same options, so neither can
# drift from the other; each wrong command line exits with 2 as the manual page says; and the
# changelog's newest entry is the engine's version.
#   cmake -DKOVA=<kova> -DMANUAL=<built kova.6> -DCHANGELOG=<built changelog> -P CheckManual.cmake
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND ${KOVA} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kova --help failed (${status})")
endif()
# --help: each option line starts with two spaces and the option, or its names separated by
# ", " ("-h, --help"). A name the program takes must be on the line: -h is not added because
# it works.
string(REGEX MATCHALL "\n  -[-a-z]+(, -[-a-z]+)*" help_lines "\n${help}")
set(help_options "")
foreach(line ${help_lines})
  string(REGEX REPLACE "^\n  " "" names "${line}")
  string(REPLACE ", " ";" names "${names}")
  list(APPEND help_options ${names})
endforeach()
list(REMOVE_DUPLICATES help_options)
# Every short name --help gives does what the long one does (-h prints the same text).
execute_process(COMMAND ${KOVA} -h OUTPUT_VARIABLE short_help RESULT_VARIABLE status)
if("-h" IN_LIST help_options AND (NOT status EQUAL 0 OR NOT short_help STREQUAL help))
  message(FATAL_ERROR "kova -h does not print what kova --help prints")
endif()

# The manual: the options are the .TP entries of its OPTIONS section, groff's \- for -.
file(READ ${MANUAL} manual)
string(FIND "${manual}" ".SH OPTIONS" start)
string(FIND "${manual}" ".SH EXIT STATUS" stop)
if(start EQUAL -1 OR stop EQUAL -1)
  message(FATAL_ERROR "${MANUAL} has no OPTIONS or EXIT STATUS section")
endif()
math(EXPR length "${stop} - ${start}")
string(SUBSTRING "${manual}" ${start} ${length} options_section)
string(REGEX MATCHALL "\\.TP\n\\.B[IR]? [^\n]*" entries "${options_section}")
set(manual_options "")
foreach(entry ${entries})
  string(REPLACE "\\-" "-" entry "${entry}")
  string(REGEX MATCHALL "(^|[ \"])-[-a-z]*" names "${entry}")
  foreach(name ${names})
    string(REGEX REPLACE "^[ \"]" "" name "${name}")
    list(APPEND manual_options ${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES manual_options)

foreach(option ${help_options})
  if(NOT option IN_LIST manual_options)
    message(FATAL_ERROR "kova --help names ${option}, the manual page does not (${manual_options})")
  endif()
endforeach()
foreach(option ${manual_options})
  if(NOT option IN_LIST help_options)
    message(FATAL_ERROR "the manual page names ${option}, kova --help does not (${help_options})")
  endif()
endforeach()
list(LENGTH help_options count)

# Each wrong command line gives exit status 2, and the EXIT STATUS section's entry for 2 names
# it (the word after "|" must be in that entry). --version ends each line, so an option the
# program took after all would exit 0.
string(FIND "${manual}" ".SH EXIT STATUS" start)
string(FIND "${manual}" ".SH ENVIRONMENT" stop)
math(EXPR length "${stop} - ${start}")
string(SUBSTRING "${manual}" ${start} ${length} exit_section)
string(REGEX MATCH "\n\\.B 2\n.*" exit_2 "${exit_section}")
string(REPLACE "\\-" "-" exit_2 "${exit_2}")
foreach(case "|GAME" "--bogus;--version|unknown option" "--frames;x;--version|count"
    "--seed;-1;--version|seed" "--vsync;maybe;--version|--vsync")
  string(REGEX REPLACE "\\|.*$" "" args "${case}")
  string(REGEX REPLACE "^.*\\|" "" word "${case}")
  execute_process(COMMAND ${KOVA} ${args} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  string(REPLACE ";" " " shown "kova ${args}")
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "${shown} exits with ${status}, not 2")
  endif()
  string(FIND "${exit_2}" "${word}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page's exit status 2 does not name ${word} (${shown})")
  endif()
endforeach()

# The version on the page and the changelog's newest entry are the engine's own.
execute_process(COMMAND ${KOVA} --version OUTPUT_VARIABLE version_text)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${version_text}")
if(NOT manual MATCHES "\\.TH KOVA 6 [^\n]*kova ${version}")
  message(FATAL_ERROR "the manual page's heading does not give version ${version}")
endif()
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^kova \\(${version}\\) ")
  message(FATAL_ERROR "the changelog's newest entry is not version ${version}: ${first}")
endif()
message(STATUS "manual page: the ${count} options of kova --help, version ${version}")

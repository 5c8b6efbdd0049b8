# KovaTsanSuppressions.cmake: ThreadSanitizer's suppressions (tests/support/tsan_suppressions.txt,
# each entry with its reason) built into a program as its __tsan_default_suppressions, so that
# every run of it uses them: the suite's, a script's, one by hand. Only in the ThreadSanitizer
# build: the host and every GoogleTest program link the object library kova_tsan_suppressions.
set(kova_tsan_list ${PROJECT_SOURCE_DIR}/tests/support/tsan_suppressions.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kova_tsan_list})
file(STRINGS ${kova_tsan_list} kova_tsan_lines)
set(kova_tsan_text "")
foreach(line IN LISTS kova_tsan_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  string(REPLACE "\\" "\\\\" line "${line}")
  string(REPLACE "\"" "\\\"" line "${line}")
  string(APPEND kova_tsan_text "\n\t       \"${line}\\n\"")
endforeach()
set(kova_tsan_source "/* Made by cmake/KovaTsanSuppressions.cmake from tests/support/tsan_suppressions.txt. */\n")
string(APPEND kova_tsan_source "const char* __tsan_default_suppressions(void) {\n\treturn \"\"${kova_tsan_text};\n}\n\n")
# ThreadSanitizer's own settings, there too: no second's sleep at exit. It waits for threads
# still running when the process ends, which by then are only the libraries' (the GL driver's,
# WebKit's): the engine joins its own before it returns, so the sleep found nothing and held up
# every run of the host, a fifth of the threads suite's time. TSAN_OPTIONS still wins.
string(APPEND kova_tsan_source "const char* __tsan_default_options(void) {\n\treturn \"atexit_sleep_ms=0\";\n}\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/KovaTsanSuppressions.c CONTENT "${kova_tsan_source}" @ONLY)
add_library(kova_tsan_suppressions OBJECT ${CMAKE_BINARY_DIR}/generated/KovaTsanSuppressions.c)

# ctest tests from a gtest program, listed afresh each time ctest starts (the program's own
# --gtest_list_tests), in one of two cuts:
#   EACH SUITE: one ctest test a test suite, its cases in one process. A window test program
#     spends more on starting (its own X server, the toolkit) than most cases take, so one
#     process a case cost the run several times its cases.
#   EACH CASE: one ctest test a case, for the programs whose cases each run for many seconds
#     (the crash rows, the user paths), where a case of its own fails and is rerun alone.
# A program that skipped a case and failed none ends with SKIP_CODE (support/SkipReport.h), and
# ctest lists its test as skipped; gtest's own discovery took a "[  SKIPPED ]" anywhere in the
# output, a child program's too, for a skip, and ctest counted a failure hidden there as passed.
#
#   lapmira_gtest_tests(<target> EACH SUITE|CASE [EXCLUDE <suite>...] [PROPERTIES <name> <value>...])
# EXCLUDE leaves out suites another test runs in the setting they need.

set(LAPMIRA_GTEST_SKIP_CODE 77)
set(_lapmira_gtest_add_script "${CMAKE_CURRENT_LIST_DIR}/GTestGroupsAdd.cmake")

function(lapmira_gtest_tests target)
    cmake_parse_arguments(ARG "" "EACH" "EXCLUDE;PROPERTIES" ${ARGN})
    if(NOT ARG_EACH MATCHES "^(SUITE|CASE)$")
        message(FATAL_ERROR "lapmira_gtest_tests(${target}): EACH SUITE or EACH CASE")
    endif()
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
    list(JOIN ARG_PROPERTIES " " props)
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(_lapmira_program \"$<TARGET_FILE:${target}>\")
set(_lapmira_each ${ARG_EACH})
set(_lapmira_skip_code ${LAPMIRA_GTEST_SKIP_CODE})
set(_lapmira_props ${props})
set(_lapmira_exclude ${ARG_EXCLUDE})
include(\"${_lapmira_gtest_add_script}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

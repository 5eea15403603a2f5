# Run by ctest as it starts (see GTestGroups.cmake): lists the program's cases and adds its tests.

get_filename_component(_lapmira_name "${_lapmira_program}" NAME)
if(NOT EXISTS "${_lapmira_program}")
    # As an unbuilt program: ctest reports the test as not run, with this name.
    add_test(${_lapmira_name}_NOT_BUILT ${_lapmira_name}_NOT_BUILT)
    return()
endif()

execute_process(COMMAND "${_lapmira_program}" --gtest_list_tests
                OUTPUT_VARIABLE _lapmira_list ERROR_VARIABLE _lapmira_err
                RESULT_VARIABLE _lapmira_rc TIMEOUT 60)
if(NOT _lapmira_rc EQUAL 0)
    message(FATAL_ERROR "${_lapmira_name} --gtest_list_tests failed (${_lapmira_rc}):\n${_lapmira_err}")
endif()

string(REPLACE ";" "\\;" _lapmira_list "${_lapmira_list}")
string(REPLACE "\n" ";" _lapmira_lines "${_lapmira_list}")
set(_lapmira_suite "")
foreach(_line IN LISTS _lapmira_lines)
    # "Suite." or "Suite.  # TypeParam = ..." starts a suite; "  Case" or "  Case  # GetParam() = ..."
    # is one of its cases. The listing leaves out disabled cases, as a run does.
    string(REGEX REPLACE "  #.*$" "" _line "${_line}")
    if(_line STREQUAL "")
        continue()
    endif()
    if(NOT _line MATCHES "^ ")
        string(REGEX REPLACE "\\.$" "" _lapmira_suite "${_line}")
        set(_lapmira_suite_added FALSE)
        continue()
    endif()
    string(STRIP "${_line}" _case)
    if(_lapmira_each STREQUAL "SUITE")
        if(_lapmira_suite_added)
            continue()
        endif()
        set(_lapmira_suite_added TRUE)
        set(_test "${_lapmira_suite}")
        set(_filter "${_lapmira_suite}.*")
    else()
        set(_test "${_lapmira_suite}.${_case}")
        set(_filter "${_test}")
    endif()
    add_test("${_test}" "${_lapmira_program}" "--gtest_filter=${_filter}")
    set_tests_properties("${_test}" PROPERTIES SKIP_RETURN_CODE ${_lapmira_skip_code} ${_lapmira_props})
endforeach()

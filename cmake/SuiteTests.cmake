# Registers a GoogleTest program with CTest one test a suite (Suite.*) instead of
# one a case. A suite's cases then run in one process, so a fixture may set up
# what is costly (a booted world) once for the suite and reset what a case changes.
#
# The list comes from the program itself after each build (--gtest_list_tests),
# the same way gtest_discover_tests does it, written to a file CTest includes.
function(hv_add_suite_tests target)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${out}
            -P ${CMAKE_SOURCE_DIR}/cmake/SuiteTestsList.cmake
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${out})
endfunction()

# Tests that run the real game binary.
if(NOT HV_TESTS_ONLY)
  add_test(NAME program.headless_frames COMMAND hillvane --headless --frames 120)
  add_test(NAME program.bad_option COMMAND hillvane --frames banana)
  set_tests_properties(program.bad_option PROPERTIES WILL_FAIL TRUE)
endif()

# The real window under bad input, with a profile, autostart folder or log file
# it cannot use, and with a very large log.
add_widget_test(bad_input_test)
add_widget_test(fault_profile_test)
add_widget_test(fault_log_test)
add_widget_test(large_log_test)

# On a real X server, as tests/e2e_tests.cmake runs its scripts.
if(NOT BOLTMENDER_BASH)
  find_program(BOLTMENDER_BASH bash REQUIRED)
endif()
add_test(NAME e2e_killed_utility_test
  COMMAND ${BOLTMENDER_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/killed_utility_test.sh
          $<TARGET_FILE:Boltmender> ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(e2e_killed_utility_test PROPERTIES
  LABELS e2e FIXTURES_REQUIRED boltmender_built TIMEOUT 300)

# End-to-end tests: the real program on a private Xvfb with openbox, driven by
# real input events (tests/e2e/x_session.sh). Each script takes the program
# and a folder for its screenshots.
find_program(BOLTMENDER_BASH bash REQUIRED)
foreach(tool Xvfb openbox xdotool xprop xwininfo xauth import convert)
  find_program(BOLTMENDER_E2E_${tool} ${tool})
  if(NOT BOLTMENDER_E2E_${tool})
    message(WARNING "End-to-end tests need ${tool} (scripts/install-deps.sh test installs it)")
  endif()
endforeach()

# ctest alone does not build anything: this brings the program up to date
# before any end-to-end test starts, also for `ctest -L e2e` after an edit.
add_test(NAME e2e_build_boltmender
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --config $<CONFIG> --target Boltmender)
set_tests_properties(e2e_build_boltmender PROPERTIES
  LABELS e2e FIXTURES_SETUP boltmender_built TIMEOUT 600)

set(BOLTMENDER_E2E_SCRIPTS
  command_line_auto_test
  main_window_test
  monitoring_auto_test
  monitoring_failed_relaunch_test
  monitoring_typed_test
  second_instance_test
)
foreach(script IN LISTS BOLTMENDER_E2E_SCRIPTS)
  add_test(NAME e2e_${script}
    COMMAND ${BOLTMENDER_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${script}.sh
            $<TARGET_FILE:Boltmender> ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(e2e_${script} PROPERTIES
    LABELS e2e FIXTURES_REQUIRED boltmender_built TIMEOUT 300)
endforeach()

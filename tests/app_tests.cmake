# Widget tests of the real windows on Qt's offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)
set(CMAKE_AUTOMOC ON)

function(add_widget_test name)
  add_executable(${name} ${name}.cpp widget_test_support.cpp test_support.cpp ${ARGN})
  target_link_libraries(${name} PRIVATE boltmender_app Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

add_widget_test(main_window_test)
add_widget_test(thread_message_pump_test)
add_widget_test(event_log_test)
add_widget_test(event_log_bound_test)
# Points the log at /dev/full, whose lock every process on the machine shares.
set_property(TEST event_log_test APPEND PROPERTY RESOURCE_LOCK dev_full)
add_widget_test(settings_test)
add_widget_test(commands_test)

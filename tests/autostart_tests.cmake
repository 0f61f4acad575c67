# Tests of the logon autostart entry and of the executable's own path.

# Reports ExecutablePath() from wherever a test puts a copy of it.
add_executable(autostart_executable_path_probe autostart_executable_path_probe.cpp)
target_link_libraries(autostart_executable_path_probe PRIVATE boltmender_platform)

add_executable(autostart_tests
  autostart_entry_test.cpp
  autostart_executable_path_test.cpp
  autostart_launch_test.cpp
  autostart_generator_test.cpp
  test_support.cpp
)
target_link_libraries(autostart_tests PRIVATE boltmender_platform GTest::gtest_main)
target_compile_definitions(autostart_tests PRIVATE
  AUTOSTART_TESTS_BINARY="$<TARGET_FILE:autostart_tests>"
  AUTOSTART_PROBE_BINARY="$<TARGET_FILE:autostart_executable_path_probe>"
)
add_dependencies(autostart_tests autostart_executable_path_probe)
gtest_discover_tests(autostart_tests TEST_PREFIX "autostart." DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120)

# Reads generated entries the way GLib's desktop-entry loader does; built only
# where GLib's development files are installed.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BOLTMENDER_GLIB QUIET IMPORTED_TARGET glib-2.0)
endif()
if(BOLTMENDER_GLIB_FOUND)
  add_executable(desktop_entry_glib_check desktop_entry_glib_check.cpp)
  target_link_libraries(desktop_entry_glib_check PRIVATE
    boltmender_platform PkgConfig::BOLTMENDER_GLIB GTest::gtest_main)
  gtest_discover_tests(desktop_entry_glib_check TEST_PREFIX "desktop_entry_glib."
    DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
else()
  message(STATUS "GLib development files not found: desktop_entry_glib_check is not built")
endif()

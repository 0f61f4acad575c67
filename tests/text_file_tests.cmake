# Tests of the log file's text-file class, on real files.
add_executable(text_file_tests text_file_test.cpp test_support.cpp)
target_link_libraries(text_file_tests PRIVATE boltmender_platform GTest::gtest_main)
gtest_discover_tests(text_file_tests TEST_PREFIX "text_file." DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120)

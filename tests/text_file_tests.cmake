# Tests of the log file's text-file class, on real files.
add_executable(text_file_tests text_file_test.cpp test_support.cpp)
target_link_libraries(text_file_tests PRIVATE boltmender_messages GTest::gtest_main)

# The test on /dev/full locks it, and that lock is shared by every process on
# the machine, so it runs alone among the tests that lock the same device.
gtest_discover_tests(text_file_tests TEST_PREFIX "text_file." DISCOVERY_TIMEOUT 60
  TEST_FILTER "-TextFileTest.DevFull*"
  PROPERTIES TIMEOUT 120)
gtest_discover_tests(text_file_tests TEST_PREFIX "text_file." DISCOVERY_TIMEOUT 60
  TEST_FILTER "TextFileTest.DevFull*"
  PROPERTIES TIMEOUT 120 RESOURCE_LOCK dev_full)

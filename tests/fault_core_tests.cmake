# Faults of the monitored program and a long restart soak, both on real processes.
add_executable(fault_monitor_tests fault_monitor_test.cpp test_support.cpp)
target_link_libraries(fault_monitor_tests PRIVATE boltmender_monitor GTest::gtest_main)
gtest_discover_tests(fault_monitor_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

add_executable(soak_tests soak_test.cpp test_support.cpp)
target_link_libraries(soak_tests PRIVATE boltmender_monitor GTest::gtest_main)
gtest_discover_tests(soak_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS soak)

# googletest for the Windows build, compiled with the cross compiler from the
# sources of Debian's googletest package: there is no Windows library of it to
# find, and nothing is downloaded.
set(BOLTMENDER_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest's sources")
if(NOT EXISTS ${BOLTMENDER_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "googletest's sources are not in ${BOLTMENDER_GOOGLETEST_SOURCE} "
                      "(scripts/install-deps.sh windows installs them)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its own Windows threads, not the POSIX ones that MinGW's winpthreads would offer.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${BOLTMENDER_GOOGLETEST_SOURCE}/googletest ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  # Someone else's code: our warnings (and -Werror) are not its to meet.
  set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "")
  if(NOT TARGET GTest::${target})
    add_library(GTest::${target} ALIAS ${target})
  endif()
endforeach()

# The Debian package, built with cpack, read back with dpkg-deb and the
# unpacked program started on a private X server (tests/package_test.sh).
find_program(BOLTMENDER_BASH bash REQUIRED)
foreach(tool dpkg-deb dpkg-shlibdeps desktop-file-validate Xvfb openbox xdotool xprop
             lintian appstreamcli hardening-check man jq)
  find_program(BOLTMENDER_PACKAGE_${tool} ${tool})
  if(NOT BOLTMENDER_PACKAGE_${tool})
    message(WARNING "The package test needs ${tool} (scripts/install-deps.sh test installs it)")
  endif()
endforeach()

add_test(NAME package_deb
  COMMAND ${BOLTMENDER_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh
          ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION}
          "$<CONFIG>" ${CMAKE_CURRENT_BINARY_DIR}/package)
# cpack first builds every target of the build folder (its preinstall step),
# which would relink programs that other tests are running at that moment.
set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 300 RUN_SERIAL TRUE)

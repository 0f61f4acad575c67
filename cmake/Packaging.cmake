# A Debian package of everything that `cmake --install` installs:
# `cmake --build build --target package`, or `cpack` in the build folder.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boltmender)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Fenwyk)
set(CPACK_PACKAGE_CONTACT "Fenwyk <support@fenwyk.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeps one other application running")
set(CPACK_PACKAGE_DESCRIPTION
  "Boltmender Utility starts an application from its command line, checks\n\
that it survives its first seconds, and starts it again whenever it ends,\n\
logging every event.")
# Menu and desktop files must be where the desktop looks, whatever prefix a
# plain `cmake --install` would use.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A package carries no debugging information; the build type keeps it in the
# build folder for developers.
set(CPACK_STRIP_FILES ON)
# Stripping also drops the compilers' notes in .comment and .note, as Debian's
# dh_strip does; this runs after the program is installed (and stripped).
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Boltmender\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# boltmender_<version>_<architecture>.deb, the name Debian tools expect.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian expects of every package besides the program: the copyright in
# its machine-readable format, the changelog and the manual page compressed
# with gzip -9n (no name or time stamp in them, so that builds are reproducible),
# and the lintian overrides, each with its reason in the file.
# The version has no Debian revision, so this is a native package, whose
# changelog is changelog.gz rather than changelog.Debian.gz.
find_program(BOLTMENDER_GZIP gzip REQUIRED)
set(_boltmender_compressed)
foreach(pair "${PROJECT_SOURCE_DIR}/cmake/debian/changelog|changelog.gz"
             "${PROJECT_BINARY_DIR}/res/Boltmender.1|Boltmender.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 _boltmender_input)
  list(GET pair 1 _boltmender_output)
  set(_boltmender_output "${PROJECT_BINARY_DIR}/packaging/${_boltmender_output}")
  add_custom_command(OUTPUT "${_boltmender_output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/packaging"
    COMMAND ${BOLTMENDER_GZIP} -9n --stdout "${_boltmender_input}" > "${_boltmender_output}"
    DEPENDS "${_boltmender_input}" VERBATIM)
  list(APPEND _boltmender_compressed "${_boltmender_output}")
endforeach()
add_custom_target(boltmender_compressed_docs ALL DEPENDS ${_boltmender_compressed})
install(FILES cmake/debian/copyright "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/boltmender)
install(FILES "${PROJECT_BINARY_DIR}/packaging/Boltmender.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME boltmender)

# The Qt targets that frontend/qt/ found are visible only there.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

find_program(BOLTMENDER_DPKG_SHLIBDEPS dpkg-shlibdeps
  DOC "dpkg-shlibdeps (package dpkg-dev), which computes the package's dependencies; OFF to name them by hand")
if(BOLTMENDER_DPKG_SHLIBDEPS)
  # Gives the exact packages and minimum versions of the libraries that this
  # build links, on whichever distribution it is built.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "No dpkg-shlibdeps (package dpkg-dev): the Debian package names its Qt dependencies by hand")
  set(_boltmender_qt "${Qt6Widgets_VERSION_MAJOR}.${Qt6Widgets_VERSION_MINOR}")
  set(_boltmender_depends
    "libqt6widgets6 (>= ${_boltmender_qt})" "libqt6gui6 (>= ${_boltmender_qt})"
    "libqt6core6 (>= ${_boltmender_qt})" "libqt6dbus6 (>= ${_boltmender_qt})"
    libstdc++6 libgcc-s1 libc6)
endif()

# Qt loads its X11 platform plugin at run time, so no library dependency names
# the package that holds it; that is libqt6gui6 on Debian 12, but a package of
# its own (qt6-qpa-plugins) on other releases, without which the program
# cannot open a window.
# (Qt's own target for the plugin is missing when the X11 development files
# are, so the path is made from Qt's install layout.)
set(_boltmender_xcb "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/libqxcb.so")
find_program(BOLTMENDER_DPKG_QUERY dpkg-query)
if(EXISTS "${_boltmender_xcb}" AND BOLTMENDER_DPKG_QUERY)
  execute_process(COMMAND ${BOLTMENDER_DPKG_QUERY} --search "${_boltmender_xcb}"
    OUTPUT_VARIABLE _boltmender_owner RESULT_VARIABLE _boltmender_found ERROR_QUIET)
  string(REGEX MATCH "^[^:,]+" _boltmender_owner "${_boltmender_owner}")
  if(_boltmender_found EQUAL 0 AND _boltmender_owner AND
     NOT _boltmender_owner MATCHES "^libqt6(core|gui|widgets)6$")
    list(APPEND _boltmender_depends "${_boltmender_owner}")
  endif()
else()
  message(STATUS "Cannot tell which package holds Qt's X11 plugin; the Debian package may lack that dependency")
endif()
# With SHLIBDEPS these come on top of the computed ones.
list(JOIN _boltmender_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Qt's Wayland platform plugin, likewise loaded at run time: without it the
# program still runs on a Wayland desktop, through Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)

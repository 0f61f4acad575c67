# The Windows packages, built with the program: Boltmender-<version>-x64.msi,
# a per-user Windows Installer package (wixl), and Boltmender-<version>-x64.zip
# beside it, the same program to run from any folder. Both hold the program
# stripped and, with a certificate and key given, signed (osslsigncode); the
# package is then signed too. Unsigned is the default.

set(BOLTMENDER_SIGNING_CERTIFICATE "$ENV{BOLTMENDER_SIGNING_CERTIFICATE}" CACHE FILEPATH
    "The code-signing certificate (PEM or DER); empty for unsigned packages")
set(BOLTMENDER_SIGNING_KEY "$ENV{BOLTMENDER_SIGNING_KEY}" CACHE FILEPATH
    "The certificate's private key (PEM or DER)")
set(BOLTMENDER_SIGNING_PASSWORD_FILE "$ENV{BOLTMENDER_SIGNING_PASSWORD_FILE}" CACHE FILEPATH
    "A file holding the key's passphrase, if it has one")
set(BOLTMENDER_SIGNING_TIMESTAMP_URL "$ENV{BOLTMENDER_SIGNING_TIMESTAMP_URL}" CACHE STRING
    "An RFC 3161 time-stamp server, so that signatures outlive the certificate")

find_program(BOLTMENDER_WIXL wixl REQUIRED
             DOC "wixl (Debian package wixl; scripts/install-deps.sh windows installs it)")

set(packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
set(stage ${PROJECT_BINARY_DIR}/packaging/stage)
set(BOLTMENDER_WINDOWS_STAGE ${stage})
set(BOLTMENDER_MSI ${PROJECT_BINARY_DIR}/Boltmender-${PROJECT_VERSION}-x64.msi)
set(BOLTMENDER_ZIP ${PROJECT_BINARY_DIR}/Boltmender-${PROJECT_VERSION}-x64.zip)

# Texts for Notepad and the like: CR LF line ends.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/res/win32/README.txt.in ${stage}/README.txt @ONLY
               NEWLINE_STYLE WIN32)

set(sign_program)
set(sign_package)
if(BOLTMENDER_SIGNING_CERTIFICATE)
  if(NOT BOLTMENDER_SIGNING_KEY)
    message(FATAL_ERROR "BOLTMENDER_SIGNING_CERTIFICATE is set without BOLTMENDER_SIGNING_KEY")
  endif()
  find_program(BOLTMENDER_OSSLSIGNCODE osslsigncode REQUIRED
               DOC "osslsigncode (Debian package osslsigncode), which signs the packages")
  message(STATUS "The Windows program and packages are signed with ${BOLTMENDER_SIGNING_CERTIFICATE}")
  foreach(file program package)
    set(sign_${file} COMMAND ${CMAKE_COMMAND} "-DCERTIFICATE=${BOLTMENDER_SIGNING_CERTIFICATE}"
        "-DKEY=${BOLTMENDER_SIGNING_KEY}" "-DPASSWORD_FILE=${BOLTMENDER_SIGNING_PASSWORD_FILE}"
        "-DTIMESTAMP_URL=${BOLTMENDER_SIGNING_TIMESTAMP_URL}")
  endforeach()
  list(APPEND sign_program -DFILE=${stage}/Boltmender.exe -P ${packaging}/sign.cmake)
  list(APPEND sign_package -DFILE=${BOLTMENDER_MSI} -P ${packaging}/sign.cmake)
endif()

# Rewritten only when the signing settings change, so that the packages are
# made again, signed or not, when they do.
set(signing_settings ${PROJECT_BINARY_DIR}/packaging/signing-settings.txt)
file(CONFIGURE OUTPUT ${signing_settings} CONTENT
     "${BOLTMENDER_SIGNING_CERTIFICATE}\n${BOLTMENDER_SIGNING_KEY}\n${BOLTMENDER_SIGNING_PASSWORD_FILE}\n${BOLTMENDER_SIGNING_TIMESTAMP_URL}\n")

# The icon is made with the program's resources.
set(icon ${PROJECT_BINARY_DIR}/res/Boltmender.ico)
add_custom_command(
  OUTPUT ${stage}/Boltmender.exe ${stage}/Boltmender.ico
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Boltmender> ${stage}/Boltmender.exe
  COMMAND ${CMAKE_STRIP} --strip-all ${stage}/Boltmender.exe
  ${sign_program}
  COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${stage}/Boltmender.ico
  DEPENDS Boltmender ${icon} ${packaging}/sign.cmake ${signing_settings}
  COMMENT "Staging the program for the Windows packages"
  VERBATIM)
add_custom_command(
  OUTPUT ${BOLTMENDER_MSI}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DVERSION=${PROJECT_VERSION} -DOUTPUT=${BOLTMENDER_MSI}
          -P ${packaging}/make_msi.cmake
  ${sign_package}
  DEPENDS ${stage}/Boltmender.exe ${stage}/Boltmender.ico ${stage}/LICENSE.txt
          ${packaging}/Boltmender.wxs ${packaging}/make_msi.cmake
          ${PROJECT_SOURCE_DIR}/res/win32/installer_texts.wxi ${signing_settings}
  COMMENT "Building Boltmender-${PROJECT_VERSION}-x64.msi"
  VERBATIM)
add_custom_command(
  OUTPUT ${BOLTMENDER_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${BOLTMENDER_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${BOLTMENDER_ZIP}
          --format=zip Boltmender.exe LICENSE.txt README.txt
  DEPENDS ${stage}/Boltmender.exe ${stage}/LICENSE.txt ${stage}/README.txt
  COMMENT "Building Boltmender-${PROJECT_VERSION}-x64.zip"
  VERBATIM)
add_custom_target(windows_packages ALL DEPENDS ${BOLTMENDER_MSI} ${BOLTMENDER_ZIP})

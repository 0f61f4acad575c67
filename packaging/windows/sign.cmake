# Signs a Windows program or package in place with osslsigncode, run as a script:
#   cmake -DFILE=<file> -DCERTIFICATE=<cert.pem> -DKEY=<key.pem>
#         [-DPASSWORD_FILE=<file>] [-DTIMESTAMP_URL=<url>] -P sign.cmake
# The key's passphrase, if any, is read from its file by osslsigncode, so that
# it never appears on a command line or in the build's output.
foreach(variable FILE CERTIFICATE KEY)
  if(NOT ${variable})
    message(FATAL_ERROR "sign.cmake needs -D${variable}=...")
  endif()
endforeach()
find_program(OSSLSIGNCODE osslsigncode REQUIRED DOC "osslsigncode (Debian package osslsigncode)")

set(options -certs "${CERTIFICATE}" -key "${KEY}" -h sha256 -n "Boltmender Utility"
            -i https://fenwyk.example/boltmender)
if(PASSWORD_FILE)
  list(APPEND options -readpass "${PASSWORD_FILE}")
endif()
if(TIMESTAMP_URL)
  list(APPEND options -ts "${TIMESTAMP_URL}")
endif()
file(REMOVE "${FILE}.signed")
execute_process(COMMAND "${OSSLSIGNCODE}" sign ${options} -in "${FILE}" -out "${FILE}.signed"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  file(REMOVE "${FILE}.signed")
  message(FATAL_ERROR "osslsigncode could not sign ${FILE}")
endif()
file(RENAME "${FILE}.signed" "${FILE}")

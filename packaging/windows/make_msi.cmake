# Builds the Windows Installer package from a folder that holds the files it
# installs (Boltmender.exe, LICENSE.txt, Boltmender.ico), run as a script:
#   cmake -DSTAGE=<folder> -DVERSION=<a.b.c.d> -DOUTPUT=<file.msi> -P make_msi.cmake
# Each version gets its own product code, the same on every build of it.
foreach(variable STAGE VERSION OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "make_msi.cmake needs -D${variable}=...")
  endif()
endforeach()
find_program(WIXL wixl REQUIRED DOC "wixl (Debian package wixl), which builds the package")

string(UUID product_code NAMESPACE 8C717E0B-4772-4F09-9825-CD5CB73C65CF NAME "${VERSION}"
       TYPE SHA1 UPPER)
set(size 0)
foreach(file Boltmender.exe LICENSE.txt)
  file(SIZE "${STAGE}/${file}" file_size)
  math(EXPR size "${size} + ${file_size}")
endforeach()
math(EXPR size_in_kb "(${size} + 1023) / 1024")
get_filename_component(sources "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
get_filename_component(output "${OUTPUT}" ABSOLUTE)
file(REMOVE "${output}")
# wixl finds the files relative to the folder it runs in.
execute_process(
  COMMAND "${WIXL}" --arch x64 -I "${sources}/res/win32" -D "Version=${VERSION}"
          -D "ProductCode=${product_code}" -D "SizeInKB=${size_in_kb}" -D ProgramFile=Boltmender.exe
          -D LicenceFile=LICENSE.txt -D IconFile=Boltmender.ico -o "${output}"
          "${CMAKE_CURRENT_LIST_DIR}/Boltmender.wxs"
  WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${output}")
  message(FATAL_ERROR "wixl could not build ${output}")
endif()

# wixl's major upgrade leaves out the maximum version, and Windows Installer
# compares only the first three fields: a build that differs in the fourth
# would install beside this one. The maximum is included.
find_program(MSIINFO msiinfo REQUIRED DOC "msiinfo (Debian package msitools)")
find_program(MSIBUILD msibuild REQUIRED DOC "msibuild (Debian package msitools)")
execute_process(COMMAND "${MSIINFO}" export "${output}" Upgrade
                OUTPUT_VARIABLE upgrade RESULT_VARIABLE result)
set(max_exclusive "\t1\t\tWIX_UPGRADE_DETECTED")
string(FIND "${upgrade}" "${max_exclusive}" at)
if(NOT result EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "The upgrade table of ${output} is not as expected:\n${upgrade}")
endif()
# Migrate the features' states, the maximum included.
string(REPLACE "${max_exclusive}" "\t513\t\tWIX_UPGRADE_DETECTED" upgrade "${upgrade}")
get_filename_component(work "${output}" DIRECTORY)
file(WRITE "${work}/Upgrade.idt" "${upgrade}")
execute_process(COMMAND "${MSIBUILD}" "${output}" -i "${work}/Upgrade.idt" RESULT_VARIABLE result)
file(REMOVE "${work}/Upgrade.idt")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msibuild could not write the upgrade table of ${output}")
endif()

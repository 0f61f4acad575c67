# The Windows program's resources, made at build time from the one source in
# res/: the templates and the string table are C++ data, written out as a
# resource script by a program built with the host's compiler (the cross
# compiler's programs do not run here); the icon file is made from the PNG
# images; the version and the names are the project's.
#
# boltmender_define_windows_resources() — once, from res/: the object library
#   boltmender_windows_resources, the script compiled by windres.
# boltmender_add_windows_resources(<target>) — links them into a program.
# boltmender_add_host_program(<output> SOURCES ... [DEPENDS ...]) — a program
#   for the build machine, as the output of a custom command.
# boltmender_add_resource_objects(<name> <script> [DEPENDS ...]) — an object
#   library of one compiled script that includes or names the DEPENDS files.

# What writes scripts from C++ data, and the headers it reads.
set(BOLTMENDER_SCRIPT_WRITING_SOURCES
    ${PROJECT_SOURCE_DIR}/res/generator/rc_string.cpp
    ${PROJECT_SOURCE_DIR}/res/generator/resource_script.cpp
    ${PROJECT_SOURCE_DIR}/res/generator/script_file.cpp)
set(BOLTMENDER_SCRIPT_WRITING_HEADERS
    ${PROJECT_SOURCE_DIR}/res/generator/rc_string.h
    ${PROJECT_SOURCE_DIR}/res/generator/resource_script.h
    ${PROJECT_SOURCE_DIR}/res/generator/script_file.h
    ${PROJECT_SOURCE_DIR}/res/dialog_template.h
    ${PROJECT_SOURCE_DIR}/res/string_table.h
    ${PROJECT_SOURCE_DIR}/res/resource.h
    ${PROJECT_BINARY_DIR}/res/product_version.h)
# The program's own writer: the above with the templates and the string table.
set(BOLTMENDER_RESOURCE_SCRIPT_WRITER_SOURCES
    ${PROJECT_SOURCE_DIR}/res/generator/main.cpp
    ${BOLTMENDER_SCRIPT_WRITING_SOURCES}
    ${PROJECT_SOURCE_DIR}/res/dialog_templates.cpp
    ${PROJECT_SOURCE_DIR}/res/string_table.cpp)

function(boltmender_add_host_program output)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPENDS")
  find_program(BOLTMENDER_HOST_CXX NAMES c++ g++ REQUIRED
               DOC "The host's C++ compiler, for the programs that run during the build")
  set(warnings -Wall -Wextra)
  if(BOLTMENDER_WERROR)
    list(APPEND warnings -Werror)
  endif()
  get_filename_component(name ${output} NAME)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${BOLTMENDER_HOST_CXX} -std=c++20 -O1 ${warnings} -I${PROJECT_SOURCE_DIR}
            -I${PROJECT_BINARY_DIR} ${ARG_SOURCES} -o ${output}
    DEPENDS ${ARG_SOURCES} ${ARG_DEPENDS}
    COMMENT "Building ${name} with the host's compiler"
    VERBATIM)
endfunction()

function(boltmender_add_resource_objects name script)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "DEPENDS")
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${ARG_DEPENDS}")
  add_library(${name} OBJECT ${script})
  # The directory's compiler options are the C++ compiler's; windres takes none of them.
  set_target_properties(${name} PROPERTIES COMPILE_OPTIONS "")
endfunction()

function(boltmender_define_windows_resources)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)

  set(writer ${CMAKE_CURRENT_BINARY_DIR}/resource_script_writer)
  boltmender_add_host_program(${writer} SOURCES ${BOLTMENDER_RESOURCE_SCRIPT_WRITER_SOURCES}
                              DEPENDS ${BOLTMENDER_SCRIPT_WRITING_HEADERS})

  set(pngs)
  foreach(size 16 32 48)
    list(APPEND pngs ${PROJECT_SOURCE_DIR}/res/icons/boltmender-${size}.png)
  endforeach()
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/Boltmender.ico)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/res/generator/make_icon.py ${icon} ${pngs}
    DEPENDS ${PROJECT_SOURCE_DIR}/res/generator/make_icon.py ${pngs}
    COMMENT "Making the icon file from the PNG images"
    VERBATIM)

  # Not named .rc: it is compiled only through the script that includes it.
  set(BOLTMENDER_GENERATED_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/generated_resources.rci)
  add_custom_command(
    OUTPUT ${BOLTMENDER_GENERATED_SCRIPT}
    COMMAND ${writer} ${BOLTMENDER_GENERATED_SCRIPT} ${icon}
    DEPENDS ${writer}
    COMMENT "Writing the resource script from the templates and the string table"
    VERBATIM)

  # Windows keeps four numbers; the product's version is its release, major
  # and minor, while the file version counts every build of it.
  set(BOLTMENDER_WINDOWS_FILE_VERSION
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
  set(BOLTMENDER_WINDOWS_PRODUCT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  string(REPLACE "." "," BOLTMENDER_WINDOWS_FILE_VERSION_COMMAS "${BOLTMENDER_WINDOWS_FILE_VERSION}")
  string(REPLACE "." "," BOLTMENDER_WINDOWS_PRODUCT_VERSION_COMMAS
                 "${BOLTMENDER_WINDOWS_PRODUCT_VERSION}")
  set(BOLTMENDER_WINDOWS_EXECUTABLE Boltmender.exe)
  set(BOLTMENDER_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/Boltmender.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/res/win32/Boltmender.manifest.in ${BOLTMENDER_MANIFEST}
                 @ONLY)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/Boltmender.rc)
  configure_file(${PROJECT_SOURCE_DIR}/res/win32/Boltmender.rc.in ${script} @ONLY)

  boltmender_add_resource_objects(boltmender_windows_resources ${script}
                                  DEPENDS ${BOLTMENDER_GENERATED_SCRIPT} ${icon} ${BOLTMENDER_MANIFEST})
endfunction()

function(boltmender_add_windows_resources target)
  # Linked as objects, not from an archive, so that the linker keeps them
  # although no code refers to them.
  target_link_libraries(${target} PRIVATE boltmender_windows_resources)
endfunction()

# Makes the release archive of the built tree with CPack, unpacks it into a fresh
# directory and uses it as its user would: what it holds, the version each part carries,
# each stripped binary's link to its debug file, the consumer project built against it,
# and rovik from it on the simulator beside it.
#   -DCPACK -DBUILD_DIR -DWORK_DIR -DARCHIVE (file name) -DVERSION -DOBJCOPY -DOBJDUMP
#   -DBINARIES (paths in the archive) -DFILES (further paths it must hold) -DROVIK_INPUT
#   (a session script) and the variables of ConsumePrefix.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ConsumePrefix.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked ${WORK_DIR}/profile)
set(ENV{USERPROFILE} ${WORK_DIR}/profile)
unset(ENV{VEKO_TRACE_LOGGING})

run(${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out)
if(NOT EXISTS ${WORK_DIR}/out/${ARCHIVE})
  file(GLOB made RELATIVE ${WORK_DIR}/out ${WORK_DIR}/out/*)
  message(FATAL_ERROR "no ${ARCHIVE}; CPack made: ${made}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK_DIR}/out/${ARCHIVE}
                WORKING_DIRECTORY ${WORK_DIR}/unpacked COMMAND_ERROR_IS_FATAL ANY)
# Everything lies in one directory named as the archive is.
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top_name ${ARCHIVE})
file(GLOB entries RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
if(NOT entries STREQUAL top_name)
  message(FATAL_ERROR "the archive's top level holds \"${entries}\", expected ${top_name}")
endif()
set(top ${WORK_DIR}/unpacked/${top_name})

foreach(path IN LISTS BINARIES FILES)
  if(NOT EXISTS ${top}/${path})
    message(FATAL_ERROR "the archive lacks ${path}")
  endif()
endforeach()

# The version of the project, in the package version file and the pkg-config file.
string(REPLACE "." "\\." version_pattern ${VERSION})
file(READ ${top}/lib/cmake/RovikIF/RovikIFConfigVersion.cmake config_version)
if(NOT config_version MATCHES "set\\(PACKAGE_VERSION \"${version_pattern}\"\\)")
  message(FATAL_ERROR "RovikIFConfigVersion.cmake does not give version ${VERSION}")
endif()
file(READ ${top}/lib/pkgconfig/rovikif.pc pc)
if(NOT pc MATCHES "\nVersion: ${version_pattern}\n")
  message(FATAL_ERROR "rovikif.pc does not give version ${VERSION}:\n${pc}")
endif()

# The CRC-32 of a file, as eight hexadecimal digits of its little-endian bytes: gzip's
# trailer holds the same CRC-32 that a .gnu_debuglink section carries.
function(file_crc32 file out)
  get_filename_component(name ${file} NAME)
  set(gz ${WORK_DIR}/${name}.gz)
  execute_process(COMMAND gzip -c -n -1 ${file} OUTPUT_FILE ${gz} COMMAND_ERROR_IS_FATAL ANY)
  file(SIZE ${gz} size)
  math(EXPR at "${size} - 8")
  file(READ ${gz} crc OFFSET ${at} LIMIT 4 HEX)
  set(${out} ${crc} PARENT_SCOPE)
endfunction()

# A stripped binary carries no debug sections and no symbols; its .gnu_debuglink section
# names the .debug file beside it (name, NUL, padding to four bytes, CRC-32) and that file
# holds the debug information and has that CRC.
foreach(binary IN LISTS BINARIES)
  set(file ${top}/${binary})
  get_filename_component(debug_name ${file}.debug NAME)
  if(NOT EXISTS ${file}.debug)
    message(FATAL_ERROR "no ${binary}.debug beside ${binary}")
  endif()
  run(${OBJDUMP} -h ${file})
  if(last_output MATCHES "\\.debug_")
    message(FATAL_ERROR "${binary} holds debug sections:\n${last_output}")
  endif()
  # GNU objdump writes "no symbols" under the heading, LLVM's nothing.
  run(${OBJDUMP} -t ${file})
  string(REGEX REPLACE ".*SYMBOL TABLE:" "" symbols "${last_output}")
  string(REPLACE "no symbols" "" symbols "${symbols}")
  string(STRIP "${symbols}" symbols)
  if(NOT symbols STREQUAL "")
    message(FATAL_ERROR "${binary} holds symbols")
  endif()
  run(${OBJDUMP} -h ${file}.debug)
  if(NOT last_output MATCHES " \\.debug_info ")
    message(FATAL_ERROR "${binary}.debug holds no debug information:\n${last_output}")
  endif()

  set(link ${WORK_DIR}/${debug_name}.link)
  file(REMOVE ${link})
  run(${OBJCOPY} --dump-section .gnu_debuglink=${link} ${file} ${WORK_DIR}/copy.tmp)
  if(NOT EXISTS ${link})
    message(FATAL_ERROR "${binary} has no .gnu_debuglink section")
  endif()
  file(STRINGS ${link} linked_names LIMIT_COUNT 1)
  file(READ ${link} link_hex HEX)
  string(LENGTH "${link_hex}" length)
  math(EXPR at "${length} - 8")
  string(SUBSTRING "${link_hex}" ${at} 8 linked_crc)
  file_crc32(${file}.debug debug_crc)
  if(NOT linked_names STREQUAL debug_name OR NOT linked_crc STREQUAL debug_crc)
    message(FATAL_ERROR "${binary} links to \"${linked_names}\" with CRC ${linked_crc}; "
                        "beside it is ${debug_name} with CRC ${debug_crc}")
  endif()
  message(STATUS "${binary}: linked to ${debug_name}, CRC ${debug_crc}")
endforeach()

# The Windows library's version resource.
if(EMULATOR)
  file(STRINGS ${top}/bin/RovikIF.dll resource_strings ENCODING UTF-16LE
       REGEX "^(FileVersion|ProductVersion|[0-9.]+)$")
  string(JOIN " " resource_strings ${resource_strings})
  if(NOT resource_strings MATCHES "FileVersion ${version_pattern} .*ProductVersion ${version_pattern}")
    message(FATAL_ERROR "RovikIF.dll's version resource: ${resource_strings}")
  endif()
endif()

check_documents(${top} ${WORK_DIR})
consume_prefix(${top} ${WORK_DIR})

# rovik as unpacked: its version, and a session on the simulator it finds beside it.
set(rovik ${top}/bin/rovik)
if(EMULATOR)
  set(rovik ${EMULATOR} ${rovik}.exe)
endif()
run(${rovik} --version)
if(NOT last_output MATCHES "^rovik ${version_pattern}\r?\n$")
  message(FATAL_ERROR "rovik --version: ${last_output}")
endif()
execute_process(COMMAND ${rovik} run INPUT_FILE ${ROVIK_INPUT} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\r\n" "\n" output "${output}")
if(NOT status EQUAL 0 OR NOT output MATCHES "ReleaseSystem \\(system 1, at the end\\)\n  result 1\n$")
  message(FATAL_ERROR "rovik run from the archive: status ${status}\n${output}${errors}")
endif()
message(STATUS "rovik from the archive ran its session")

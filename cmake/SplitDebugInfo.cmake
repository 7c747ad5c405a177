# Run by CPack once the files are staged. For each binary of the list: its debug
# information goes to <binary>.debug beside it, the binary is stripped, and a
# .gnu_debuglink section names the debug file and carries its CRC, where debuggers look.
#   CPACK_ROVIKIF_BINARIES  a file listing the binaries, relative to the install prefix
#   CPACK_ROVIKIF_OBJCOPY   the objcopy of the toolchain that built them
file(STRINGS "${CPACK_ROVIKIF_BINARIES}" binaries)
foreach(binary IN LISTS binaries)
  set(file "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${binary}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not staged: ${binary}")
  endif()
  foreach(step "--only-keep-debug;${file};${file}.debug" "--strip-all;${file}"
               "--add-gnu-debuglink=${file}.debug;${file}")
    execute_process(COMMAND "${CPACK_ROVIKIF_OBJCOPY}" ${step} RESULT_VARIABLE status
                    ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "objcopy ${step}: ${status}\n${errors}")
    endif()
  endforeach()
  file(CHMOD "${file}.debug" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  message(STATUS "split ${binary} and ${binary}.debug")
endforeach()

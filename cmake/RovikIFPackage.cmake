# Release archives made by CPack from what the install rules lay out:
# RovikIF-<version>-win64.zip and RovikIF-<version>-linux-x86_64.tar.gz. Before archiving,
# SplitDebugInfo.cmake strips each binary and keeps its debug information beside it.
if(WIN32)
  set(ROVIKIF_PACKAGE_PLATFORM win64)
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" ROVIKIF_PACKAGE_PLATFORM)
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Kept apart, for CPack's module sets CPACK_PACKAGE_FILE_NAME to the source package's name.
set(ROVIKIF_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${ROVIKIF_PACKAGE_PLATFORM})
set(CPACK_PACKAGE_FILE_NAME ${ROVIKIF_PACKAGE_FILE_NAME})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

# The binaries to split, as the install rules place them; a toolchain without objcopy
# (Microsoft's, whose debug information is in PDB files) archives them as built.
if(CMAKE_OBJCOPY)
  if(WIN32)
    set(library_dir ${CMAKE_INSTALL_BINDIR})
  else()
    set(library_dir ${CMAKE_INSTALL_LIBDIR})
  endif()
  set(CPACK_ROVIKIF_BINARIES ${PROJECT_BINARY_DIR}/RovikIFPackageBinaries.txt)
  file(GENERATE OUTPUT ${CPACK_ROVIKIF_BINARIES}
    CONTENT "${library_dir}/$<TARGET_FILE_NAME:RovikIF>
${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:rovik>
${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:rovik_sim>
")
  set(CPACK_ROVIKIF_OBJCOPY ${CMAKE_OBJCOPY})
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SplitDebugInfo.cmake)
endif()

include(CPack)

# Installs the library, its public headers, a CMake package (find_package(RovikIF) gives
# RovikIF::RovikIF), a pkg-config file, the host tool with the simulator, and the documents.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS RovikIF EXPORT RovikIFTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/rovikif DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The entry-point headers alone, for an entity module's build (RovikIF::EntityHeaders): a
# module includes rovikif/rovikif_entity.h and links nothing of RovikIF.
add_library(rovikif_entity_headers INTERFACE)
target_include_directories(rovikif_entity_headers INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(rovikif_entity_headers PROPERTIES EXPORT_NAME EntityHeaders)
install(TARGETS rovikif_entity_headers EXPORT RovikIFTargets)

set(ROVIKIF_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/RovikIF)
install(EXPORT RovikIFTargets NAMESPACE RovikIF:: DESTINATION ${ROVIKIF_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/RovikIFConfig.cmake.in
  ${PROJECT_BINARY_DIR}/RovikIFConfig.cmake INSTALL_DESTINATION ${ROVIKIF_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RovikIFConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RovikIFConfig.cmake
              ${PROJECT_BINARY_DIR}/RovikIFConfigVersion.cmake
        DESTINATION ${ROVIKIF_CMAKE_DIR})

# The name the linker takes: -lrovikif for librovikif.so, -lRovikIF for libRovikIF.dll.a.
get_target_property(ROVIKIF_PC_LIBRARY RovikIF OUTPUT_NAME)
# The prefix from the file's own directory, so that the installation may be moved.
file(RELATIVE_PATH pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
set(ROVIKIF_PC_PREFIX "\${pcfiledir}/${pc_up}")
set(ROVIKIF_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/rovikif.pc.in ${PROJECT_BINARY_DIR}/rovikif.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/rovikif-entity.pc.in ${PROJECT_BINARY_DIR}/rovikif-entity.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rovikif.pc ${PROJECT_BINARY_DIR}/rovikif-entity.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The host tool and the simulator side by side, where rovik looks for its default module.
# The installed rovik finds the library in ../lib on Linux; on Windows the DLL lies beside it.
install(TARGETS rovik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS rovik_sim LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
  set_target_properties(rovik PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()

# The user's documents in the documentation directory, laid out as in the source tree (the
# README, docs/ with the tool's and the simulator's documents and the README's picture,
# examples/ with the sessions and the Python host), so that every path they name is an
# installed file. The README and the documents are installed as copies without their
# passages about the source tree (InstalledDocument.cmake), made when they change.
set(ROVIKIF_DOCUMENTS README.md docs/rovik.md docs/simulator.md)
set(installed_documents)
foreach(document IN LISTS ROVIKIF_DOCUMENTS)
  set(copy ${PROJECT_BINARY_DIR}/installed-documents/${document})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${document} -DOUT=${copy}
            -P ${PROJECT_SOURCE_DIR}/cmake/InstalledDocument.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${document} ${PROJECT_SOURCE_DIR}/cmake/InstalledDocument.cmake
    COMMENT "Making the installed copy of ${document}" VERBATIM)
  list(APPEND installed_documents ${copy})
endforeach()
add_custom_target(rovikif_installed_documents ALL DEPENDS ${installed_documents})
install(FILES ${PROJECT_BINARY_DIR}/installed-documents/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/installed-documents/docs/rovik.md
              ${PROJECT_BINARY_DIR}/installed-documents/docs/simulator.md
              ${PROJECT_SOURCE_DIR}/docs/timeline.png ${PROJECT_SOURCE_DIR}/docs/timeline-large.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/session.rovik
              ${PROJECT_SOURCE_DIR}/examples/bad-requests.rovik
              ${PROJECT_SOURCE_DIR}/examples/simulator-checks.rovik
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/python/session.py
              ${PROJECT_SOURCE_DIR}/examples/python/test_session.py
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/python)
# The entity-module template, a project of its own that builds against this installation.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/entity-template
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

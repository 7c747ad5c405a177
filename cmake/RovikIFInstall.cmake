# Installs the library, its public headers, a CMake package (find_package(RovikIF) gives
# RovikIF::RovikIF) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS RovikIF EXPORT RovikIFTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/rovikif DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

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
configure_file(${PROJECT_SOURCE_DIR}/cmake/rovikif.pc.in ${PROJECT_BINARY_DIR}/rovikif.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rovikif.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Debian packages' files (scripts/debian-packages.sh makes the packages): the same build
# installed as Debian lays a system out under /usr, one install component per package. None
# of it is part of a plain install or of the release archives (EXCLUDE_FROM_ALL):
#   cmake --install BUILD --prefix /usr --component deb-librovikif1     (and -dev, rovik)
#   deb-librovikif1     the shared library in the multiarch directory
#   deb-librovikif-dev  the headers, the linker's link, the pkg-config file, the CMake package
#   deb-rovik           rovik without a run path, the simulator in rovik's private library
#                       directory, the documents, the manual page and the bash completion
if(WIN32 OR CMAKE_CROSSCOMPILING OR NOT CMAKE_LIBRARY_ARCHITECTURE)
  return()
endif()
set(ROVIKIF_DEBIAN_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
set(deb_cmake_dir ${ROVIKIF_DEBIAN_LIBDIR}/cmake/RovikIF)

install(TARGETS RovikIF EXPORT RovikIFDebianTargets
  LIBRARY DESTINATION ${ROVIKIF_DEBIAN_LIBDIR} COMPONENT deb-librovikif1
          NAMELINK_COMPONENT deb-librovikif-dev EXCLUDE_FROM_ALL
  INCLUDES DESTINATION include)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/rovikif DESTINATION include
        COMPONENT deb-librovikif-dev EXCLUDE_FROM_ALL)
install(EXPORT RovikIFDebianTargets FILE RovikIFTargets.cmake NAMESPACE RovikIF::
        DESTINATION ${deb_cmake_dir} COMPONENT deb-librovikif-dev EXCLUDE_FROM_ALL)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/RovikIFConfig.cmake.in
  ${PROJECT_BINARY_DIR}/debian/RovikIFConfig.cmake INSTALL_DESTINATION ${deb_cmake_dir}
  INSTALL_PREFIX /usr)
install(FILES ${PROJECT_BINARY_DIR}/debian/RovikIFConfig.cmake
              ${PROJECT_BINARY_DIR}/RovikIFConfigVersion.cmake
        DESTINATION ${deb_cmake_dir} COMPONENT deb-librovikif-dev EXCLUDE_FROM_ALL)
# The system's own prefix, as the distribution's pkg-config files name it.
set(ROVIKIF_PC_PREFIX /usr)
set(ROVIKIF_PC_LIBDIR ${ROVIKIF_DEBIAN_LIBDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/rovikif.pc.in ${PROJECT_BINARY_DIR}/debian/rovikif.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/debian/rovikif.pc DESTINATION ${ROVIKIF_DEBIAN_LIBDIR}/pkgconfig
        COMPONENT deb-librovikif-dev EXCLUDE_FROM_ALL)

# rovik finds the library in the system's directories: its run path goes. The simulator is a
# module, not a program: it lies in rovik's private library directory, where an installed
# rovik looks for its default module (tools/rovik/InstalledPlaces.cpp).
install(TARGETS rovik RUNTIME DESTINATION bin COMPONENT deb-rovik EXCLUDE_FROM_ALL)
install(CODE "file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/rovik\")"
        COMPONENT deb-rovik EXCLUDE_FROM_ALL)
install(TARGETS rovik_sim LIBRARY DESTINATION ${ROVIKIF_DEBIAN_LIBDIR}/rovik COMPONENT deb-rovik
        EXCLUDE_FROM_ALL)

# The documents in Debian's place, /usr/share/doc/rovik/, laid out as in the archives'
# share/doc/RovikIF/; the license is the system's own copy (the packages' copyright file
# points to it).
set(deb_docdir share/doc/rovik)
install(FILES ${PROJECT_BINARY_DIR}/installed-documents/README.md DESTINATION ${deb_docdir}
        COMPONENT deb-rovik EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/installed-documents/docs/rovik.md
              ${PROJECT_BINARY_DIR}/installed-documents/docs/simulator.md
              ${PROJECT_SOURCE_DIR}/docs/timeline.png
        DESTINATION ${deb_docdir}/docs COMPONENT deb-rovik EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/examples/session.rovik
              ${PROJECT_SOURCE_DIR}/examples/bad-requests.rovik
              ${PROJECT_SOURCE_DIR}/examples/simulator-checks.rovik
        DESTINATION ${deb_docdir}/examples COMPONENT deb-rovik EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/examples/python/session.py
        DESTINATION ${deb_docdir}/examples/python COMPONENT deb-rovik EXCLUDE_FROM_ALL)

# The manual page, made from rovik's --help and docs/rovik.md (tools/rovik/manual/), so
# that their common texts are written once; the package compresses it. The bash completion, which rovik itself answers (rovik --complete).
find_program(ROVIKIF_MANUAL_PYTHON3 python3 HINTS /usr/bin REQUIRED)
set(manual_source ${PROJECT_SOURCE_DIR}/tools/rovik/manual)
set(ROVIK_MANUAL_PAGE ${PROJECT_BINARY_DIR}/manual/rovik.1)
add_custom_command(OUTPUT ${ROVIK_MANUAL_PAGE}
  COMMAND ${ROVIKIF_MANUAL_PYTHON3} ${manual_source}/make_manual.py $<TARGET_FILE:rovik>
          ${manual_source}/rovik.1.in ${PROJECT_SOURCE_DIR}/docs/rovik.md ${PROJECT_VERSION}
          /usr/${ROVIKIF_DEBIAN_LIBDIR}/rovik ${ROVIK_MANUAL_PAGE}
  DEPENDS rovik ${manual_source}/make_manual.py ${manual_source}/rovik.1.in
          ${PROJECT_SOURCE_DIR}/docs/rovik.md
  COMMENT "Making rovik's manual page" VERBATIM)
add_custom_target(rovik_manual ALL DEPENDS ${ROVIK_MANUAL_PAGE})
install(FILES ${ROVIK_MANUAL_PAGE} DESTINATION share/man/man1 COMPONENT deb-rovik
        EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/tools/rovik/rovik.bash-completion
        DESTINATION share/bash-completion/completions RENAME rovik COMPONENT deb-rovik
        EXCLUDE_FROM_ALL)

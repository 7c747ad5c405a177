# Runs the cross-compiled test executables under Wine, each build tree in a Wine prefix
# of its own so that nothing touches ~/.wine; and rovik.sh beside it, which runs rovik.exe
# for a user.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

find_program(ROVIKIF_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(ROVIKIF_WINE64 NAMES wine64 wine)
find_program(ROVIKIF_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ROVIKIF_WINESERVER NAMES wineserver)
if(NOT ROVIKIF_WINE64 OR NOT ROVIKIF_WINESERVER)
  message(WARNING "wine64 not found: the Windows tests cannot run")
  return()
endif()

# Without its preloader Wine cannot keep its fixed addresses free, and a program dies at
# start now and then ("failed to map the shared user data").
get_filename_component(ROVIKIF_WINE_DIR ${ROVIKIF_WINE64} DIRECTORY)
if(NOT EXISTS ${ROVIKIF_WINE_DIR}/wine64-preloader)
  message(WARNING "${ROVIKIF_WINE_DIR}/wine64-preloader not found: the Windows tests fail "
                  "by chance (install wine64-preloader)")
endif()

set(ROVIKIF_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# The user's way of running rovik.exe: through wine-run.sh, with Wine's own messages off
# unless the user sets WINEDEBUG.
set(ROVIKIF_ROVIK_WRAPPER ${CMAKE_BINARY_DIR}/rovik.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/rovik.sh.in ${ROVIKIF_ROVIK_WRAPPER}
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE @ONLY)

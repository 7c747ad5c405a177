# Cross-compilation to 64-bit Windows with mingw-w64 (posix thread model), for the module:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DRovikIF_DIR=/path/to/rovikif-windows/lib/cmake/RovikIF -DROVIK_EMULATOR=wine
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROVIKIF_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ROVIKIF_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROVIKIF_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ROVIKIF_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${ROVIKIF_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${ROVIKIF_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

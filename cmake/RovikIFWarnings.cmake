# Warning flags for the project's own targets (not for third-party code such as GoogleTest).
add_library(rovikif_warnings INTERFACE)
target_compile_options(rovikif_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> -Wformat -Wformat-security)
if(ROVIKIF_WARNINGS_AS_ERRORS)
  target_compile_options(rovikif_warnings INTERFACE -Werror)
endif()

# Windows artefacts carry their runtime with them: the DLL and the test executables need
# only the system's own DLLs.
if(WIN32)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

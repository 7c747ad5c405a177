# Warning flags for the project's own targets (not for third-party code such as GoogleTest),
# in the spelling of the compiler in use.
add_library(rovikif_warnings INTERFACE)
if(MSVC)
  # /permissive-: the standard's rules, as GCC and Clang apply them. The C runtime's
  # warnings against its own standard functions (strcpy, getenv, ...) are left out: the
  # library uses them on purpose, with the sizes checked.
  target_compile_options(rovikif_warnings INTERFACE /W4 /permissive-)
  target_compile_definitions(rovikif_warnings INTERFACE _CRT_SECURE_NO_WARNINGS)
  if(ROVIKIF_WARNINGS_AS_ERRORS)
    target_compile_options(rovikif_warnings INTERFACE /WX)
  endif()
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(rovikif_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
    -Wformat -Wformat-security)
  if(ROVIKIF_WARNINGS_AS_ERRORS)
    target_compile_options(rovikif_warnings INTERFACE -Werror)
  endif()
endif()

# Windows artefacts carry their runtime with them: the DLL and the test executables need
# only the system's own DLLs.
if(MSVC)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
elseif(MINGW)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# rovikif_add_gtest(NAME SOURCES... LIBRARIES... [SUPPORT library] [LABELS labels...])
# A GoogleTest executable whose cases ctest discovers when the tests run (never at
# configure or build time, so the Windows build needs Wine only for ctest).
# SUPPORT names the test helper library, rovikif_test_support unless given; a test that
# links a platform layer of its own takes rovikif_test_files, which brings none.
function(rovikif_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUPPORT" "SOURCES;LIBRARIES;LABELS")
  if(NOT arg_SUPPORT)
    set(arg_SUPPORT rovikif_test_support)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_SUPPORT} rovikif_test_main rovikif_warnings
                                        ${arg_LIBRARIES})
  set(properties ENVIRONMENT "USERPROFILE=${CMAKE_BINARY_DIR}/test-profile")
  if(arg_LABELS)
    list(APPEND properties LABELS "${arg_LABELS}")
  endif()
  # Creating a system sets up the trace directories under the user's profile: on POSIX
  # keep them inside the build tree (Wine gives its processes a profile in the prefix).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR} NO_PRETTY_VALUES
                       PROPERTIES ${properties})
endfunction()

# rovikif_add_gtest(NAME SOURCES... LIBRARIES... [SUPPORT library] [LABELS labels...])
# A GoogleTest executable whose cases ctest discovers when the tests run (never at
# configure or build time, so the Windows build needs Wine only for ctest).
# SUPPORT names the test helper library, rovikif_test_support unless given; a test that
# links a platform layer of its own takes rovikif_test_files, which brings none.
#
# Each case is a ctest test of its own, run in a process of its own. Where the memcheck run
# batches the cases (ROVIKIF_MEMCHECK_BATCHES, tests/CMakeLists.txt), the program also gets
# the test memcheck.NAME, labelled memcheck_batch: the program started once, each case in a
# process forked from it (tests/support/test_main.cpp), so that valgrind starts once for
# the program rather than once for each case. The memcheck run takes those tests and leaves
# out the single cases, labelled memcheck_in_batch; the other runs leave out the batches
# (the linux test preset's filter). A program labelled no_memcheck gets no batch.
#
# The program's own sources (those under tests/) may be compiled together, in one unity
# source (CMAKE_UNITY_BUILD), and with GoogleTest's header precompiled once for every
# program (ROVIKIF_GTEST_PCH, as the header of rovikif_gtest_pch). Sources of the product
# that a test compiles again stay apart, as the product's build compiles them.
if(ROVIKIF_GTEST_PCH)
  # An executable, as the test programs are, with their flags: a header precompiled for a
  # library (-fPIC where they have -fPIE) would not be used by them (-Winvalid-pch, an error
  # with the project's warnings).
  set(pch_main ${CMAKE_CURRENT_BINARY_DIR}/gtest_pch/gtest_pch_main.cpp)
  file(CONFIGURE OUTPUT ${pch_main}
       CONTENT "// The owner of the test programs' precompiled GoogleTest header.\nint main() { return 0; }\n")
  add_executable(rovikif_gtest_pch ${pch_main})
  target_link_libraries(rovikif_gtest_pch PRIVATE GTest::gtest rovikif_warnings)
  target_precompile_headers(rovikif_gtest_pch PRIVATE <gtest/gtest.h>)
endif()

function(rovikif_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUPPORT" "SOURCES;LIBRARIES;LABELS")
  if(NOT arg_SUPPORT)
    set(arg_SUPPORT rovikif_test_support)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_SUPPORT} rovikif_test_main rovikif_warnings
                                        ${arg_LIBRARIES})
  set(tests_dir ${PROJECT_SOURCE_DIR}/tests)
  set(own_sources 0)
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    cmake_path(IS_PREFIX tests_dir ${path} NORMALIZE in_tests)
    if(in_tests)
      math(EXPR own_sources "${own_sources} + 1")
    else()
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                                                       SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  if(own_sources LESS 2)
    # Nothing to merge.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC warns of a class whose base or member has a type of the anonymous namespace only in
    # a header, never in the file compiled. In a unity source each test source is such a
    # header; the builds without unity sources keep the warning for the real ones.
    target_compile_options(${name} PRIVATE
                           $<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)
  endif()
  if(ROVIKIF_GTEST_PCH)
    target_precompile_headers(${name} REUSE_FROM rovikif_gtest_pch)
  endif()
  # Creating a system sets up the trace directories under the user's profile: on POSIX
  # keep them inside the build tree (Wine gives its processes a profile in the prefix).
  set(environment "USERPROFILE=${CMAKE_BINARY_DIR}/test-profile")
  set(case_labels ${arg_LABELS})
  if(ROVIKIF_MEMCHECK_BATCHES AND NOT "no_memcheck" IN_LIST arg_LABELS)
    add_test(NAME memcheck.${name} COMMAND ${name} --rovikif_fork_each_case
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # Started first (COST): a batch runs far longer than any other test under valgrind. A
    # case is stopped after 600 seconds (test_main.cpp); the batch has two hours.
    set(batch_labels memcheck_batch ${arg_LABELS})
    set_tests_properties(memcheck.${name} PROPERTIES ENVIRONMENT "${environment}"
                         LABELS "${batch_labels}" COST 1000 TIMEOUT 7200)
    list(APPEND case_labels memcheck_in_batch)
  endif()
  set(properties ENVIRONMENT "${environment}")
  list(LENGTH case_labels label_count)
  if(label_count GREATER 1)
    # gtest_discover_tests passes the properties on as a flat list.
    message(FATAL_ERROR "rovikif_add_gtest(${name}): its cases can carry one label only")
  elseif(label_count EQUAL 1)
    list(APPEND properties LABELS ${case_labels})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR} NO_PRETTY_VALUES
                       PROPERTIES ${properties})
endfunction()

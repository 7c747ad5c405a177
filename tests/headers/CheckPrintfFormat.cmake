# The printf-format annotation reaches the compiler: the matching calls compile, the
# mismatched ones are refused as format errors.
#   cmake -DCXX=<compiler> -DSOURCE=<file> -DINCLUDE=<dir> -P CheckPrintfFormat.cmake
cmake_minimum_required(VERSION 3.25)
set(command ${CXX} -std=c++17 -fsyntax-only -Wformat -Werror=format -I${INCLUDE} ${SOURCE})
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the matching calls do not compile:\n${out}")
endif()
execute_process(COMMAND ${command} -DROVIKIF_MISMATCH RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
# GCC marks them [-Werror=format=], Clang [-Werror,-Wformat].
string(REGEX MATCHALL "\\[-Werror(=format=|,-Wformat)\\]" refusals "${out}")
list(LENGTH refusals count)
if(rc EQUAL 0 OR NOT count EQUAL 2)
  message(FATAL_ERROR "expected both mismatched calls refused as format errors, got:\n${out}")
endif()
message(STATUS "both mismatched calls refused")

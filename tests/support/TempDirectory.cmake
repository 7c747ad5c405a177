# The temporary directory of the tests and the benchmarks (temp_directory.h), a library of its
# own so that the benchmarks, which build without the tests, link the same. Included by
# tests/support and bench/; the first to come defines it.
if(NOT TARGET rovikif_temp_directory)
  add_library(rovikif_temp_directory STATIC ${CMAKE_CURRENT_LIST_DIR}/temp_directory.cpp)
  target_include_directories(rovikif_temp_directory PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(rovikif_temp_directory PRIVATE rovikif_warnings)
endif()

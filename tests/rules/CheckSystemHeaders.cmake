# Checks that only the platform layer (common/source/source_utilities/platform/) includes a
# header of the operating system, Windows or POSIX: the library (include/, operations/,
# interface/, cpuinfo/), the utility library around the platform layer, the tools and the
# simulator include the C and C++ standard headers, the project's own headers and the few
# libraries named below, nothing else. Tests, benchmarks and fuzz targets may include
# anything. A header in angle brackets must be a standard one or a listed library's; a header
# in quotes must be a file of the project (beside the file, under one of the include roots,
# or made from a template there); and nobody outside the platform layer includes its posix/ or
# win32/ implementations, which include the system's headers. C and C++ files and their
# templates are read; the Windows resource script (interface/RovikIF.rc.in) is Windows' own
# format, read by the resource compiler alone.
#
# cmake -DSOURCE_DIR=<the source tree> -P CheckSystemHeaders.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Includes.cmake)

if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "CheckSystemHeaders: SOURCE_DIR is not set")
endif()

set(checked_folders include operations interface cpuinfo common/source/source_utilities tools
                    entities/sim)
set(platform_folder common/source/source_utilities/platform)
# Where the sources' quoted includes are found (their target's include directories).
set(include_roots include operations common/source/source_utilities tools/rovik interface
                  cpuinfo entities/sim)

# The C++17 standard library's headers, and the C standard's.
set(standard_headers
  algorithm any array atomic bitset cassert ccomplex cctype cerrno cfenv cfloat charconv chrono
  cinttypes ciso646 climits clocale cmath codecvt complex condition_variable csetjmp csignal
  cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar cwchar
  cwctype deque exception execution filesystem forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map memory
  memory_resource mutex new numeric optional ostream queue random ratio regex scoped_allocator
  set shared_mutex sstream stack stdexcept streambuf string string_view strstream system_error
  thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
  variant vector
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
  math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h
  stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h)

# Libraries' headers, each with the one folder whose files may include it: "header|folder".
set(library_headers
  "CLI/CLI.hpp|tools/rovik"                   # rovik's command line (CLI11, header-only)
  "editline/readline.h|tools/rovik/prompt")   # the prompt's line editing (libedit)

set(sources)
foreach(folder IN LISTS checked_folders)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.inc
       ${SOURCE_DIR}/${folder}/*.def ${SOURCE_DIR}/${folder}/*.h.in
       ${SOURCE_DIR}/${folder}/*.cpp.in)
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "^${platform_folder}/")
list(REMOVE_DUPLICATES sources)
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "CheckSystemHeaders: no sources under ${SOURCE_DIR}")
endif()

# Headers the build makes from files of the project that are no template (the timeline page's
# script and style, by tools/rovik/timeline/EmbedText.cmake).
set(made_by_the_build TimelinePageText.h)

# Whether the quoted include `name` of a file in `directory` is a file of the project.
function(project_file directory name out)
  set(${out} TRUE PARENT_SCOPE)
  if(name IN_LIST made_by_the_build)
    return()
  endif()
  foreach(root IN ITEMS ${directory} ${include_roots})
    if(EXISTS ${SOURCE_DIR}/${root}/${name} OR EXISTS ${SOURCE_DIR}/${root}/${name}.in)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(faults)
foreach(source IN LISTS sources)
  get_filename_component(directory ${source} DIRECTORY)
  includes_of(${SOURCE_DIR}/${source} includes)
  foreach(include IN LISTS includes)
    string(REGEX MATCH "^([a-z]+)\\|(.*)$" matched "${include}")
    set(bracket "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(bracket STREQUAL "angle")
      if(name IN_LIST standard_headers)
        continue()
      endif()
      set(allowed FALSE)
      set(library_folder "")
      foreach(entry IN LISTS library_headers)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 header)
        list(GET entry 1 folder)
        if(name STREQUAL header)
          set(library_folder ${folder})
          if(directory STREQUAL folder)
            set(allowed TRUE)
          endif()
        endif()
      endforeach()
      if(library_folder AND NOT allowed)
        list(APPEND faults "${source}: #include <${name}>: included in ${library_folder}/ alone")
      elseif(NOT allowed)
        string(CONCAT fault "${source}: #include <${name}>: not a standard header (the operating "
                            "system's headers are included in ${platform_folder}/ alone)")
        list(APPEND faults "${fault}")
      endif()
    elseif(name MATCHES "^platform/(posix|win32)/")
      string(CONCAT fault "${source}: #include \"${name}\": the platform layer's "
                          "implementation, which includes the system's headers (include its "
                          "header in platform/)")
      list(APPEND faults "${fault}")
    else()
      project_file(${directory} ${name} known)
      if(NOT known)
        string(CONCAT fault "${source}: #include \"${name}\": not a file of the project (the "
                            "operating system's headers are included in ${platform_folder}/ "
                            "alone)")
        list(APPEND faults "${fault}")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "System headers outside the platform layer:\n  ${text}")
endif()
message(STATUS "${count} sources include no system header")

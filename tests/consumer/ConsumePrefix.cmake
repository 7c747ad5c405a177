# consume_prefix(PREFIX WORK_DIR): builds the consumer project against the RovikIF laid out
# under PREFIX with the same toolchain and runs it; on POSIX two more builds use the
# pkg-config file, run as the README says a host of a prefix outside the loader's path runs.
# check_documents(PREFIX WORK_DIR): every link and path in the installed documents, and
# rovik --help's pointer, leads to an installed file (check_documents.py). Read SOURCE_DIR,
# ENTITY, TOOLCHAIN, EMULATOR, CXX_FLAGS, LINKER_FLAGS, CXX, PYTHON3, DOCDIR and
# PROJECT_SOURCE from the including script.
set(consumer_scripts ${CMAKE_CURRENT_LIST_DIR})

# run(COMMAND...): runs it, fails with its output unless it succeeds; its output in
# last_output.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(consume_prefix prefix work_dir)
  set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work_dir}/build -G Ninja
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix})
  if(TOOLCHAIN)
    # A cross toolchain confines package searches to its own root: name the package's
    # directory, as a cross-building host does.
    list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
         -DRovikIF_DIR=${prefix}/lib/cmake/RovikIF)
  endif()
  if(CXX_FLAGS)
    list(APPEND configure "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
         "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  endif()
  run(${configure})
  run(${CMAKE_COMMAND} --build ${work_dir}/build)

  set(program ${work_dir}/build/consumer)
  if(EMULATOR)
    set(program ${EMULATOR} ${program}.exe)
  endif()
  run(${program} ${ENTITY})
  message(STATUS "${last_output}")
  if(NOT last_output MATCHES "consumer: created 0, counter 0, released 1")
    message(FATAL_ERROR "unexpected consumer output: ${last_output}")
  endif()

  # The prefix lies outside the loader's search path: as the README says, the host built
  # from pkg-config's flags runs with the library's directory in LD_LIBRARY_PATH, or finds it
  # by the run path it was linked with, pkg-config's libdir, with LD_LIBRARY_PATH unset.
  if(NOT EMULATOR)
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    unset(ENV{LD_LIBRARY_PATH})
    run(pkg-config --cflags --libs rovikif)
    string(STRIP "${last_output}" pc_flags)
    separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
    run(pkg-config --variable=libdir rovikif)
    string(STRIP "${last_output}" libdir)
    separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
    run(${CXX} -std=c++17 ${extra} ${SOURCE_DIR}/consumer.cpp ${pc_flags}
        -o ${work_dir}/consumer_pc)
    run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${work_dir}/consumer_pc ${ENTITY})
    if(NOT last_output MATCHES "consumer: created 0, counter 0, released 1")
      message(FATAL_ERROR "the pkg-config build with LD_LIBRARY_PATH: ${last_output}")
    endif()
    message(STATUS "pkg-config build, LD_LIBRARY_PATH=${libdir}: ${last_output}")
    run(${CXX} -std=c++17 ${extra} ${SOURCE_DIR}/consumer.cpp ${pc_flags} -Wl,-rpath,${libdir}
        -o ${work_dir}/consumer_pc_rpath)
    run(${work_dir}/consumer_pc_rpath ${ENTITY})
    if(NOT last_output MATCHES "consumer: created 0, counter 0, released 1")
      message(FATAL_ERROR "the pkg-config build with its run path: ${last_output}")
    endif()
    message(STATUS "pkg-config build, run path ${libdir}: ${last_output}")
  endif()
endfunction()

function(check_documents prefix work_dir)
  set(rovik ${prefix}/bin/rovik)
  if(EMULATOR)
    set(rovik ${EMULATOR} ${rovik}.exe)
  endif()
  run(${rovik} --help)
  file(WRITE ${work_dir}/rovik-help.txt "${last_output}")
  run(${PYTHON3} ${consumer_scripts}/check_documents.py ${prefix} ${DOCDIR} ${PROJECT_SOURCE}
      ${work_dir}/rovik-help.txt)
  message(STATUS "${last_output}")
endfunction()

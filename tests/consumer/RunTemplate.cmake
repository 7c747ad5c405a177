# Installs the built tree into a fresh prefix and builds the entity-module template installed
# with it (examples/entity-template) against that prefix, with the template's own toolchain
# file when cross-building, then runs the template's tests: rovik check and rovik verify on
# the module, with the installed rovik.
#   -DBUILD_DIR -DWORK_DIR -DDOCDIR [-DEMULATOR] [-DCXX_FLAGS] [-DLINKER_FLAGS]
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ConsumePrefix.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(template ${prefix}/${DOCDIR}/examples/entity-template)
set(build ${WORK_DIR}/build)
set(configure ${CMAKE_COMMAND} -S ${template} -B ${build} -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_PREFIX_PATH=${prefix} "-DROVIK_VERIFY_ARGS=--seconds 0.5")
if(EMULATOR)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${template}/cmake/mingw-w64.cmake
       -DRovikIF_DIR=${prefix}/lib/cmake/RovikIF -DROVIK_PROGRAM=${prefix}/bin/rovik.exe
       -DROVIK_EMULATOR=${EMULATOR})
endif()
if(CXX_FLAGS)
  list(APPEND configure "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_MODULE_LINKER_FLAGS=${LINKER_FLAGS}")
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${build})
if(EMULATOR)
  set(module ${build}/my_entity.dll)
else()
  set(module ${build}/my_entity.so)
endif()
if(NOT EXISTS ${module})
  message(FATAL_ERROR "the template built no ${module}")
endif()
run(${CMAKE_CTEST_COMMAND} --test-dir ${build} --output-on-failure)
message(STATUS "${last_output}")
if(NOT last_output MATCHES "100% tests passed, 0 tests failed out of 2")
  message(FATAL_ERROR "the template's tests: ${last_output}")
endif()

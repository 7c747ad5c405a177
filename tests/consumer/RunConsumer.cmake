# Installs the built tree into a fresh prefix, builds the consumer project against it with
# the same toolchain and runs it. On POSIX a second build uses the pkg-config file.
#   -DBUILD_DIR -DWORK_DIR -DSOURCE_DIR -DENTITY [-DTOOLCHAIN] [-DEMULATOR] [-DCXX_FLAGS]
#   [-DLINKER_FLAGS] [-DCXX]
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ConsumePrefix.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
consume_prefix(${prefix} ${WORK_DIR})

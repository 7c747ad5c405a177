# Installs the built tree into a fresh prefix, checks the links and paths of its documents,
# builds the consumer project against it with the same toolchain and runs it. On POSIX two
# more builds use the pkg-config file.
#   -DBUILD_DIR -DWORK_DIR -DSOURCE_DIR -DENTITY -DPYTHON3 -DDOCDIR -DPROJECT_SOURCE
#   [-DTOOLCHAIN] [-DEMULATOR] [-DCXX_FLAGS] [-DLINKER_FLAGS] [-DCXX]
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ConsumePrefix.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
check_documents(${prefix} ${WORK_DIR})
consume_prefix(${prefix} ${WORK_DIR})

# Installs the rovikif package with pip into a fresh virtual environment and runs its tests
# there. Invoked by ctest with cmake -P:
#   PYTHON    Debian's interpreter
#   SOURCE    the source tree
#   WORK_DIR  a directory of this test's own (emptied first)
# The package's sources are copied first, so that pip's build leaves nothing in the source
# tree; setup.py finds the operation list through ROVIKIF_SOURCE_DIR. --no-index keeps pip off
# the network: the build needs setuptools and wheel from the system's site packages only.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SOURCE}/python" DESTINATION "${WORK_DIR}" PATTERN __pycache__ EXCLUDE
     PATTERN "_operations.py" EXCLUDE PATTERN "_version.py" EXCLUDE)

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
  message("${what}: done\n${output}")
endfunction()

set(venv "${WORK_DIR}/venv")
unset(ENV{PYTHONPATH})
run("python3 -m venv --system-site-packages" ${PYTHON} -m venv --system-site-packages "${venv}")
set(ENV{ROVIKIF_SOURCE_DIR} "${SOURCE}")
set(ENV{PIP_DISABLE_PIP_VERSION_CHECK} 1)
run("pip install --no-build-isolation" "${venv}/bin/python" -m pip install --no-index
    --no-build-isolation --no-cache-dir "${WORK_DIR}/python")
unset(ENV{ROVIKIF_SOURCE_DIR})
# The tests check that they import the installed package, not a copy elsewhere.
set(ENV{ROVIKIF_TEST_INSTALLED} "${venv}")
run("pytest in the virtual environment" "${venv}/bin/python" -m pytest -q -p no:cacheprovider
    "${SOURCE}/python/tests")

"""Builds the rovikif package: its sources as they are, and two modules made for the build:
_operations.py, written by a small C++ program (generate/operation_table.cpp) that the
compiler builds against the operation list, and _version.py, the project's version.

The source tree is the directory above this one, or ROVIKIF_SOURCE_DIR. The compiler is CXX,
else c++. An unpacked source distribution that holds the two modules already is built as it
is.
"""

import os
import re
import subprocess
import tempfile

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("ROVIKIF_SOURCE_DIR") or os.path.dirname(HERE)


def project_version():
    """The project version, which only the root CMakeLists.txt holds."""
    try:
        with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
            found = re.search(r"project\(RovikIF\s+VERSION\s+([0-9.]+)", cmake.read())
    except OSError:
        found = None
    if found:
        return found.group(1)
    with open(os.path.join(HERE, "rovikif", "_version.py"), encoding="utf-8") as kept:
        return re.search(r'VERSION = "([^"]+)"', kept.read()).group(1)


def write_table(output):
    """Compiles the table's generator against the operation list and runs it."""
    compiler = os.environ.get("CXX", "c++")
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "operation_table")
        command = [compiler, "-std=c++17", "-I", os.path.join(SOURCE, "operations"),
                   "-I", os.path.join(SOURCE, "interface"),
                   os.path.join(HERE, "generate", "operation_table.cpp"), "-o", program]
        try:
            subprocess.run(command, check=True)
        except (OSError, subprocess.CalledProcessError) as error:
            raise SystemExit("rovikif: the operation table's generator cannot be built (%s): %s"
                             % (" ".join(command), error))
        subprocess.run([program, os.path.join(SOURCE, "include", "rovikif", "rovikif.h"),
                        output], check=True)


class BuildWithTable(build_py):
    def run(self):
        super().run()
        package = os.path.join(self.build_lib, "rovikif")
        if os.path.isfile(os.path.join(SOURCE, "operations", "RovikOperations.def")):
            write_table(os.path.join(package, "_operations.py"))
            with open(os.path.join(package, "_version.py"), "w", encoding="utf-8") as version:
                version.write('VERSION = "%s"\n' % project_version())
        elif not os.path.isfile(os.path.join(package, "_operations.py")):
            raise SystemExit("rovikif: no operation list in %s (ROVIKIF_SOURCE_DIR names the "
                             "source tree)" % SOURCE)


setup(version=project_version(), cmdclass={"build_py": BuildWithTable})

"""Builds the qrvl wheel: the package and libqrvl, compiled with CMake from
the source tree around this folder (or taken from QRVL_LIBRARY), tagged for
the platform the library really needs.

    python3 -m build --no-isolation --wheel python

QRVL_LIBRARY=PATH packs an existing build of the library instead (a
libqrvl.so built with -DQRVL_LIB_STATIC_CXX_RUNTIME=ON, or a qrvl.dll).
"""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py
from wheel.bdist_wheel import bdist_wheel

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(HERE, "tools"))
import platform_tag  # noqa: E402


def library_version():
    with open(os.path.join(ROOT, "include", "qrvl.h"), encoding="utf-8") as f:
        return re.search(r'#define QRVL_LIB_VERSION_STRING "([^"]+)"', f.read()).group(1)


def build_library():
    """libqrvl.so from the tree: a Release build of the library alone."""
    build = os.path.join(ROOT, "build", "python-wheel")
    configure = [
        "cmake", "-S", ROOT, "-B", build,
        "-DCMAKE_BUILD_TYPE=Release", "-DQRVL_BUILD_TESTS=OFF", "-DQRVL_BUILD_CLI=OFF",
        "-DQRVL_LIB_STATIC_CXX_RUNTIME=ON",
    ]
    subprocess.run(configure, check=True)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
    subprocess.run(["cmake", "--build", build, "--target", "libqrvl", "-j", jobs], check=True)
    return os.path.realpath(os.path.join(build, "libqrvl.so"))


def the_library():
    given = os.environ.get("QRVL_LIBRARY")
    if given:
        if not os.path.isfile(given):
            sys.exit(f"setup.py: QRVL_LIBRARY={given} is not a file")
        return os.path.realpath(given)
    return build_library()


class BuildPy(build_py):
    def run(self):
        super().run()
        library = the_library()
        kind = platform_tag.library_kind(library)
        name = "qrvl.dll" if kind == "pe" else "libqrvl.so"
        target = os.path.join(self.build_lib, "qrvl", name)
        shutil.copyfile(library, target)
        if kind == "elf" and shutil.which("objcopy"):
            # A build with debug information (CI's) is packed without it.
            subprocess.run(["objcopy", "--strip-debug", target], check=True)
        self.distribution.qrvl_library = target


class BinaryDistribution(Distribution):
    """A package with a native library: its files go to platlib, the root
    of the wheel, not to a purelib data folder."""

    def has_ext_modules(self):
        return True


class BdistWheel(bdist_wheel):
    def get_tag(self):
        # The package calls the library through ctypes: any Python 3 on the
        # platform the library was built for.
        library = getattr(self.distribution, "qrvl_library", None) or the_library()
        return "py3", "none", platform_tag.platform_tag(library)


setup(version=library_version(), distclass=BinaryDistribution, cmdclass={"build_py": BuildPy, "bdist_wheel": BdistWheel})

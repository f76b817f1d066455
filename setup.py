"""Builds the extension ostrel._ostrel with the project's CMake build (OSTREL_PYTHON) for this interpreter."""
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG", "-DOSTREL_PYTHON=ON",
            "-DOSTREL_TESTS=OFF", "-DOSTREL_BENCH=OFF", "-DOSTREL_STACK_USAGE=OFF",
            f"-DPython_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        try:
            import pybind11  # the interpreter's own pybind11, where it has one
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "_ostrel", "-j", jobs], check=True)
        built = next((build / "python" / "ostrel").glob("_ostrel*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    packages=["ostrel"],
    package_dir={"": "python"},
    package_data={"ostrel": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("ostrel._ostrel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)

"""The Python module `quarvel`, for `pip install --no-build-isolation .`

CMake builds quarvel._core (the same target as the project's own build, in
build/pip) for the interpreter running this script; setuptools installs it
with the package. Nothing is downloaded: CMake, pybind11, NumPy and the
libraries come from Debian (scripts/install-deps.sh).
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
VERSION = re.search(r"project\(quarvel VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = ROOT / "build" / "pip"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        f"-DQUARVEL_PYTHON={sys.executable}", "-DQUARVEL_TESTS=OFF", "-DQUARVEL_BENCH=OFF",
                        "-DQUARVEL_DESKTOP=OFF"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "6")
        subprocess.run(["cmake", "--build", str(build), "--target", "quarvel_python", "-j", jobs], check=True)
        built = next((build / "python" / "quarvel").glob("_core.*.so"))
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)


setup(
    name="quarvel",
    version=VERSION,
    description="Quarvel fractal landscapes as NumPy arrays",
    packages=["quarvel"],
    package_dir={"quarvel": "src/python/quarvel"},
    ext_modules=[Extension("quarvel._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy"],
    zip_safe=False,
)

"""What the Python module's tests are given: quarvel-render to compare with."""
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def quarvel_render():
    """Run quarvel-render with options; returns nothing, fails on a non-zero exit."""
    program = os.environ.get("QUARVEL_RENDER")
    if not program:
        pytest.skip("QUARVEL_RENDER is not set")

    def run(*options, cwd=None):
        done = subprocess.run([program, "--quiet", *options], cwd=cwd, capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
    return run

#!/usr/bin/env python3
"""The release scripts on a tree they cannot make a release of: a clear message and exit status
1, never a Python traceback. usage: release-scripts-test.py SOURCE_FOLDER"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

source = Path(sys.argv[1])
failures = []
with tempfile.TemporaryDirectory() as work:
    tree = Path(work)
    shutil.copytree(source / "scripts", tree / "scripts")
    for name, cmake in (("no project(VERSION)", "project(KestrixUnpack LANGUAGES CXX)\n"), ("no CMakeLists.txt", None)):
        if cmake is None:
            (tree / "CMakeLists.txt").unlink()
        else:
            (tree / "CMakeLists.txt").write_text(cmake)
        for script in ("check-release", "package"):
            done = subprocess.run([sys.executable, tree / "scripts" / script, "--no-build"], capture_output=True, text=True)
            if done.returncode != 1 or "Traceback" in done.stderr or not done.stderr.startswith(f"{script}: "):
                failures.append(f"{script}, {name}: exit {done.returncode}\n{done.stderr}")
for failure in failures:
    print(f"FAIL: {failure}")
sys.exit(1 if failures else 0)

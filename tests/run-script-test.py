#!/usr/bin/env python3
"""What scripts/run promises a developer: the window program gets a display or a reason at
once (scripts/with-display), and the image it writes into the work tree is no change for git.
usage: run-script-test.py SOURCE_FOLDER     (exit 77: skipped, no Xvfb)"""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

source = Path(sys.argv[1])
with_display = source / "scripts/with-display"
if not shutil.which("Xvfb") or not shutil.which("xdpyinfo"):
    print("skipped: no Xvfb or xdpyinfo (scripts/setup installs them)")
    sys.exit(77)

without_display = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
failures = []


def opens(display):
    return subprocess.run(["xdpyinfo"], env={**without_display, "DISPLAY": display},
                          capture_output=True).returncode == 0


unused_display = next(f":{number}" for number in range(4711, 4800) if not opens(f":{number}"))
with tempfile.TemporaryDirectory() as work:
    ran = Path(work, "ran")
    # The command: records that it ran, on which display (which must open), and exits 7.
    command = ["sh", "-c", f'xdpyinfo >/dev/null && echo "$DISPLAY" >"{ran}"; exit 7']
    cases = [
        # (what, environment, command, exit status, what standard error says, command ran)
        ("no display: an Xvfb of its own", without_display, command, 7, "an Xvfb display of its own", True),
        ("no display, no Xvfb", {**without_display, "KESTRIX_XVFB": f"{work}/no-Xvfb"}, command, 1,
         f"no {work}/no-Xvfb to make one", False),
        ("a display that does not open", {**without_display, "DISPLAY": unused_display}, command, 1,
         f"cannot open the display {unused_display}", False),
        ("a display that opens is used as it is", without_display, [str(with_display), *command], 7, None, True),
    ]
    for what, environment, run, status, message, runs in cases:
        ran.unlink(missing_ok=True)
        done = subprocess.run([str(with_display), *run], env=environment, capture_output=True, text=True, timeout=60)
        shown = ran.read_text().strip() if ran.exists() else None
        if done.returncode != status or (message and message not in done.stderr) or (shown is not None) != runs:
            failures.append(f"{what}: exit {done.returncode}, ran on {shown}\n{done.stderr}")
        if message is None and done.stderr.count("with-display:") != 1:
            failures.append(f"{what}: a second Xvfb, or none:\n{done.stderr}")
        if shown and message and opens(shown):
            failures.append(f"{what}: the Xvfb on {shown} outlived the command")

    # scripts/run --gui tells why there is no display before it builds anything.
    done = subprocess.run([str(source / "scripts/run"), "--gui"], capture_output=True, text=True, timeout=600,
                          env={**without_display, "KESTRIX_XVFB": f"{work}/no-Xvfb"})
    if done.returncode != 1 or "no display" not in done.stderr:
        failures.append(f"scripts/run --gui without a display or Xvfb: exit {done.returncode}\n{done.stderr}")

# The image scripts/run writes into the current folder, anywhere in the work tree.
if (source / ".git").exists():
    for image in ("root.img", "cli/root.img"):
        if subprocess.run(["git", "-C", str(source), "check-ignore", "-q", image]).returncode != 0:
            failures.append(f"git does not ignore {image}")

for failure in failures:
    print(f"FAIL: {failure}")
sys.exit(1 if failures else 0)

"""The project's version, as CMakeLists.txt's project() command names it."""

import re


class VersionError(Exception):
    pass


def read_project_version(root):
    """major.minor.patch, as kestrix-unpack --version names it (a fourth number is the version
    record's build number)."""
    try:
        text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    except OSError as error:
        raise VersionError(f"cannot read CMakeLists.txt: {error.strerror}") from error
    match = re.search(r"^\s*project\s*\(\s*\S+\s+VERSION\s+([0-9][0-9.]*)", text, re.MULTILINE)
    if not match:
        raise VersionError("no project(... VERSION ...) in CMakeLists.txt")
    return ".".join(match.group(1).split(".")[:3])

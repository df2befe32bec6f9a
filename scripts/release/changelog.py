"""CHANGELOG.md (Keep a Changelog) read into its releases, and written as a Debian changelog.

A release is a section "## [1.0.0] - 2026-12-15" with subsections "### Added" and so on,
whose items are "- " lines, continued on lines indented below them. [Unreleased] is no release.
"""

import datetime
import email.utils
import re
import textwrap
from dataclasses import dataclass

RELEASE_HEADING = re.compile(r"^## \[(\d+\.\d+\.\d+)\] - (\d{4}-\d{2}-\d{2})\s*$")


@dataclass
class Release:
    version: str
    date: str                       # YYYY-MM-DD
    sections: list                  # [(heading, [item, ...])]


def releases(text):
    """The releases of CHANGELOG.md's text, newest first as written."""
    found = []
    current = None
    for line in text.splitlines():
        if line.startswith("## "):
            match = RELEASE_HEADING.match(line)
            current = Release(match.group(1), match.group(2), []) if match else None
            if current:
                found.append(current)
        elif current is None:
            continue
        elif line.startswith("### "):
            current.sections.append((line[4:].strip(), []))
        elif line.startswith("- ") and current.sections:
            current.sections[-1][1].append(line[2:].strip())
        elif line.startswith("  ") and line.strip() and current.sections and current.sections[-1][1]:
            current.sections[-1][1][-1] += " " + line.strip()
    return found


def plain(item):
    """An item without Markdown's code marks, for a plain-text changelog."""
    return item.replace("`", "")


def debian_changelog(package, releases_, maintainer):
    """The releases as a Debian changelog (the native package's changelog.gz), each entry dated
    at the start of its release day (UTC), items wrapped within 80 columns."""
    entries = []
    for release in releases_:
        lines = [f"{package} ({release.version}) unstable; urgency=medium", ""]
        for heading, items in release.sections:
            lines.append(f"  * {heading}:")
            for item in items:
                lines += textwrap.wrap(plain(item), 78, initial_indent="    - ", subsequent_indent="      ")
        day = datetime.datetime.strptime(release.date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        lines += ["", f" -- {maintainer}  {email.utils.format_datetime(day)}", ""]
        entries.append("\n".join(lines))
    return "\n".join(entries)

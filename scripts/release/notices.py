"""THIRD-PARTY-NOTICES.txt: the copyright and license of every library linked into the programs.

Each library's part is the copyright file of the Debian package the build took it from, whole,
under a heading that names the library, the package and version, and the programs it is in.
Packages that share one copyright file (the 32- and 64-bit flavours of a toolchain) share one
part. The license texts those files leave in /usr/share/common-licenses follow at the end.
"""

import re
from pathlib import Path

COMMON_LICENSES = Path("/usr/share/common-licenses")
# "/usr/share/common-licenses/GPL-3", however the sentence around it ends ("GPL-2.", "GPL'").
COMMON_LICENSE_REFERENCE = re.compile(r"/usr/share/common-licenses/([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])")
RULE = "=" * 78


class NoticeError(Exception):
    pass


def parts_by_copyright_text(programs):
    """[(copyright text, [(library, [program, ...]), ...])] in the order the programs name them.
    Packages whose copyright files read the same (a toolchain's 32- and 64-bit flavours) share one."""
    parts = {}
    for program, libraries in programs:
        for library in libraries:
            text = library.copyright.read_text(encoding="utf-8")
            parts.setdefault(text, {}).setdefault(library, []).append(program)
    return [(text, list(libraries.items())) for text, libraries in parts.items()]


def origin(library):
    if library.architecture == "source":
        return f"built from the Debian source package {library.package} {library.version}"
    return f"{library.package} {library.version} (source {library.source})"


def referenced_common_licenses(texts):
    """{file in /usr/share/common-licenses: [names the texts use for it]}; GPL is a link to GPL-3."""
    found = {}
    for text in texts:
        for name in COMMON_LICENSE_REFERENCE.findall(text):
            path = COMMON_LICENSES / name
            if not path.is_file():
                raise NoticeError(f"a copyright file refers to {path}, which is missing")
            names = found.setdefault(path.resolve(), [])
            if name not in names:
                names.append(name)
    return dict(sorted(found.items()))


def summary(programs):
    rows = [("library", "Debian package", "version", "license")]
    seen = []
    for _, libraries in programs:
        for library in libraries:
            if library not in seen:
                seen.append(library)
                rows.append((library.name, library.package, library.version, library.license))
    widths = [max(len(row[column]) for row in rows) for column in range(3)]
    return "".join(f"  {row[0]:<{widths[0]}}  {row[1]:<{widths[1]}}  {row[2]:<{widths[2]}}  {row[3]}\n"
                   for row in rows)


def third_party_notices(version, programs):
    """The notices for the release. programs: [(program as named in the release, [Library])]."""
    out = [f"Kestrix Unpack {version}: third-party notices\n", RULE + "\n\n",
           "Kestrix Unpack is released under the MIT license (LICENSE.txt). Its programs also\n"
           "hold the libraries below, linked in when they were built. For each, this file gives the\n"
           "Debian package and version the build took it from, the programs it is in, and that\n"
           "package's copyright file, whole: its copyright lines and its terms. The license texts\n"
           "those files refer to in /usr/share/common-licenses follow at the end.\n\n",
           summary(programs)]
    parts = parts_by_copyright_text(programs)
    for number, (text, libraries) in enumerate(parts, 1):
        out.append(f"\n\n{RULE}\n{number}. " + ", ".join(dict.fromkeys(library.name for library, _ in libraries)) + "\n")
        for library, users in libraries:
            out.append(f"   {library.name}: {origin(library)}, in {', '.join(users)}\n")
        packages = list(dict.fromkeys(library.package for library, _ in libraries))
        kind = "source package" if libraries[0][0].architecture == "source" else "package"
        out.append(f"   The copyright file of the Debian {kind}{'s' if len(packages) > 1 else ''} "
                   f"{', '.join(packages)}:\n{RULE}\n\n")
        out.append(text.rstrip("\n") + "\n")
    texts = [text for text, _ in parts]
    for path, names in referenced_common_licenses(texts).items():
        also = [name for name in names if name != path.name]
        heading = f"{COMMON_LICENSES / path.name}" + (f" (also named {', '.join(also)})" if also else "")
        out.append(f"\n\n{RULE}\n{heading}\n{RULE}\n\n")
        out.append(path.read_text(encoding="utf-8").rstrip("\n") + "\n")
    return "".join(out)

"""The Debian package of the command line: dist/kestrix-unpack_<version>_<arch>.deb.

It holds the program (stripped as dh_strip strips), its manual page, the machine-readable
copyright file (our MIT license, and the terms of the GCC runtime linked into the program,
taken from that runtime's Debian copyright file) and the changelog made from CHANGELOG.md.
Depends comes from dpkg-shlibdeps. Reproducible as the zip: every file and folder dated by the
release time, fixed modes, owned by root, manual and changelog compressed with gzip -9n, and
dpkg-deb compressing on one thread.
"""

import hashlib
import os
import re
import subprocess
import tempfile
import textwrap
from pathlib import Path

PACKAGE = "kestrix-unpack"
# No address of the project's is published yet: .invalid says so, and a packager sets it here.
MAINTAINER = "Kestrix Unpack maintainers <maintainers@kestrix-unpack.invalid>"
SYNOPSIS = "unpacker for the Kestrix soft-router's root archive"
DESCRIPTION = """\
kestrix-unpack turns root.gz, the root file-system archive of the Kestrix
soft-router (the signature "jhls", a 512-byte header and a gzip or raw
payload), into the disk image root.img, which a disk-image tool can open.
.
The old image is replaced only once the new one is complete and on stable
storage, the archive is never written over, and the image's free space is
left as holes. ISA-L decodes, and zlib decides whatever ISA-L cannot."""
OUR_COPYRIGHT = "2026 The Kestrix Unpack authors"
EXPAT = """\
Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE."""
GCC_RUNTIME = ("libstdc++", "libgcc")
GCC_LICENSE = "GPL-3+ with GCC-exception-3.1"


class DebianError(Exception):
    pass


def run(command, **options):
    result = subprocess.run(command, capture_output=True, **options)
    if result.returncode != 0:
        raise DebianError(f"{' '.join(map(str, command))}: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def gzip_n(data):
    """gzip -9n: no name and no time in the header."""
    return run(["gzip", "-9n"], input=data)


def paragraph_text(text):
    """A text as the body of a copyright-format field: each line indented, blank lines as " .\""""
    return "\n".join(f" {line}" if line.strip() else " ." for line in text.strip("\n").splitlines())


def year_span(years_text):
    """"1986, 1987, ..., 2019" as "1986-2019" when the years run without a gap."""
    years = [int(year) for year in re.findall(r"\d{4}", years_text)]
    if years and years == list(range(years[0], years[-1] + 1)):
        return f"{years[0]}-{years[-1]}"
    return ", ".join(map(str, years))


def gcc_runtime_terms(copyright_text):
    """From GCC's Debian copyright file: its copyright line, the paragraph that puts the runtime
    libraries under GPL-3+ with the Runtime Library Exception, and the exception's text."""
    statement = re.search(r"GCC is Copyright \(C\) ([\d,\s]+?)\s*Free Software Foundation, Inc\.", copyright_text)
    runtime = re.search(r"The following runtime libraries are licensed under the terms of the\s(?s:.*?)"
                        r"\(included in this file\):\n\n(?: - .*\n(?:   .*\n)*)+", copyright_text)
    exception = re.search(r"GCC RUNTIME LIBRARY EXCEPTION\n.*?requirements\s+of\s+the\s+license\s+of\s+GCC\.",
                          copyright_text, re.DOTALL)
    if not (statement and runtime and exception):
        raise DebianError("GCC's copyright file no longer reads as expected: its runtime's terms were not found")
    return (f"{year_span(statement.group(1))} Free Software Foundation, Inc.", runtime.group(0).rstrip("\n"),
            exception.group(0))


def copyright_file(static_libraries):
    """The package's copyright file in the machine-readable format."""
    gcc = [library for library in static_libraries if library.name in GCC_RUNTIME]
    others = [library.name for library in static_libraries if library.name not in GCC_RUNTIME]
    if others:
        raise DebianError(f"the program links in {', '.join(others)}, whose terms this package does not yet carry")
    copyright_line, runtime, exception = gcc_runtime_terms(gcc[0].copyright.read_text(encoding="utf-8"))
    linked = " and ".join(f"{library.name} from {library.package} {library.version}" for library in gcc)
    comment = (f"usr/bin/{PACKAGE} holds the GCC runtime, linked in when it was built: {linked} "
               f"(source {gcc[0].source}). Their copyright and terms below are taken from "
               f"{gcc[0].copyright}. zlib and ISA-L are loaded from their own packages.")
    return "\n".join([
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "Upstream-Name: Kestrix Unpack",
        f"Upstream-Contact: {MAINTAINER}",
        "Comment:" + paragraph_text(textwrap.fill(comment, 78)),
        "",
        "Files: *",
        f"Copyright: {OUR_COPYRIGHT}",
        "License: Expat",
        "",
        f"Files: usr/bin/{PACKAGE}",
        f"Copyright: {OUR_COPYRIGHT}",
        f"           {copyright_line}",
        f"License: Expat and {GCC_LICENSE}",
        "",
        "License: Expat",
        paragraph_text(EXPAT),
        "",
        f"License: {GCC_LICENSE}",
        paragraph_text(f"{runtime}\n\nOn Debian systems, the complete text of the GNU General Public License\n"
                       f"version 3 can be found in /usr/share/common-licenses/GPL-3.\n\n{exception}"),
        "",
    ])


def shared_library_depends(tree, program):
    """Depends for the program's shared libraries, as dpkg-shlibdeps works them out. It runs
    where a source package would be built: tree is <work>/debian/<package>."""
    work = tree.parent.parent
    (work / "debian/control").write_text(
        f"Source: {PACKAGE}\nMaintainer: {MAINTAINER}\n\nPackage: {PACKAGE}\nArchitecture: any\n", encoding="utf-8")
    output = run(["dpkg-shlibdeps", "-O", f"-e{program.relative_to(work)}"], cwd=work).decode()
    match = re.search(r"^shlibs:Depends=(.*)$", output, re.MULTILINE)
    if not match:
        raise DebianError(f"dpkg-shlibdeps named no dependencies: {output}")
    return match.group(1)


def installed_size(tree):
    """Installed-Size as dpkg-gencontrol counts it: KiB per file, rounded up, and one per folder."""
    total = 0
    for path in tree.rglob("*"):
        if path.relative_to(tree).parts[0] == "DEBIAN":
            continue
        total += 1 if path.is_dir() else (path.stat().st_size + 1023) // 1024
    return total


def control(version, architecture, depends, size):
    return "".join([
        f"Package: {PACKAGE}\n",
        f"Version: {version}\n",
        f"Architecture: {architecture}\n",
        f"Maintainer: {MAINTAINER}\n",
        f"Installed-Size: {size}\n",
        f"Depends: {depends}\n",
        "Section: utils\n",
        "Priority: optional\n",
        f"Description: {SYNOPSIS}\n",
        paragraph_text(DESCRIPTION) + "\n",
    ])


def md5sums(tree):
    lines = []
    for path in sorted(tree.rglob("*")):
        relative = path.relative_to(tree)
        if path.is_file() and relative.parts[0] != "DEBIAN":
            lines.append(f"{hashlib.md5(path.read_bytes()).hexdigest()}  {relative.as_posix()}\n")
    return "".join(lines)


def write(path, data, mode=0o644):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    path.chmod(mode)


def settle(tree, epoch):
    """Folders 0755, every entry dated by the release time, whatever the umask and the clock."""
    for path in sorted(tree.rglob("*"), reverse=True) + [tree]:
        if path.is_dir():
            path.chmod(0o755)
        os.utime(path, (epoch, epoch), follow_symlinks=False)


def build_deb(version, program, manual, changelog, static_libraries, epoch, destination):
    """Writes the package into the folder destination and returns its path.

    program: the built program (unstripped). manual: the roff text of the manual page.
    changelog: the Debian changelog's text. static_libraries: what the program links in."""
    architecture = run(["dpkg", "--print-architecture"]).decode().strip()
    with tempfile.TemporaryDirectory() as work:
        tree = Path(work) / "debian" / PACKAGE
        binary = tree / "usr/bin" / PACKAGE
        binary.parent.mkdir(parents=True)
        run(["strip", "--remove-section=.comment", "--remove-section=.note", "--strip-unneeded",
             "-o", str(binary), str(program)])
        binary.chmod(0o755)
        doc = tree / "usr/share/doc" / PACKAGE
        write(doc / "copyright", copyright_file(static_libraries).encode("utf-8"))
        write(doc / "changelog.gz", gzip_n(changelog.encode("utf-8")))
        write(tree / "usr/share/man/man1" / f"{PACKAGE}.1.gz", gzip_n(manual.encode("utf-8")))
        depends = shared_library_depends(tree, binary)
        write(tree / "DEBIAN/control",
              control(version, architecture, depends, installed_size(tree)).encode("utf-8"))
        write(tree / "DEBIAN/md5sums", md5sums(tree).encode("utf-8"))
        settle(tree, epoch)
        destination.mkdir(exist_ok=True)
        deb = destination / f"{PACKAGE}_{version}_{architecture}.deb"
        run(["dpkg-deb", "--root-owner-group", "-Zxz", "--threads-max=1", "--build", str(tree), str(deb)],
            env={**os.environ, "SOURCE_DATE_EPOCH": str(epoch)})
    return deb

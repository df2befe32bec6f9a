"""The libraries linked into a build's programs, found from the build itself.

The build folder names its compiler (CMakeFiles/<cmake version>/CMakeCXXCompiler.cmake) and,
in CMakeCache.txt, the zlib and ISA-L it linked. The compiler names the files of its own
runtime (-print-file-name); dpkg names the package that ships each file, its version, source
and maintainer, and /usr/share/doc/<package>/copyright gives its terms. So a new compiler, a
new zlib or a new ISA-L changes the notices and the bill of materials by itself.

Only what is linked in statically counts: a shared library (the native build's zlib and ISA-L)
ships with its own package, which names its own terms.
"""

import re
import subprocess
from dataclasses import dataclass
from pathlib import Path


class LinkError(Exception):
    pass


@dataclass(frozen=True)
class Library:
    name: str           # as the notices and the bill of materials call it: "zlib"
    package: str        # the Debian package its files come from (for ISA-L on Windows: the source)
    version: str        # that package's version
    source: str         # its source package
    maintainer: str     # its Maintainer field
    architecture: str   # "amd64", "all", or "source" for a library built here from source
    copyright: Path     # the package's copyright file
    license: str        # SPDX license expression


# The SPDX identifiers of the libraries, read from their copyright files: the "Files: *"
# paragraph of mingw-w64's (parts of the runtime are in the public domain or under other
# permissive terms, all named there) and its paragraphs for winpthreads (the library expat,
# pthread.h BSD-3-clause); gcc's names libgcc and libstdc++ under GPL-3+ with the GCC Runtime
# Library Exception 3.1.
LICENSES = {
    "libstdc++": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "libgcc": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "mingw-w64 runtime": "ZPL-2.1",
    "winpthreads": "MIT AND BSD-3-Clause",
    "zlib": "Zlib",
    "ISA-L": "BSD-3-Clause",
}

# The compiler's runtime libraries, as the compiler names their files.
GCC_RUNTIME = (
    ("libstdc++", ("-print-file-name=libstdc++.a",)),
    ("libgcc", ("-print-libgcc-file-name", "-print-file-name=libgcc_eh.a")),
)
# mingw-w64's C runtime (start-up code, its additions to msvcrt) and its POSIX threads, which
# the posix toolchains' libstdc++ uses.
MINGW_RUNTIME = (
    ("mingw-w64 runtime", ("-print-file-name=crt2.o", "-print-file-name=libmingw32.a",
                           "-print-file-name=libmingwex.a", "-print-file-name=libmsvcrt.a")),
    ("winpthreads", ("-print-file-name=libwinpthread.a",)),
)
# A native program that needs libstdc++'s shared object loads it instead of holding it (libgcc's
# archive is linked in whatever else the program loads).
SHARED_RUNTIME = {"libstdc++": "libstdc++.so"}


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise LinkError(f"{' '.join(command)}: {result.stderr.strip() or 'failed'}")
    return result.stdout


def cmake_cache(build):
    """CMakeCache.txt as a dictionary of its NAME:TYPE=VALUE lines."""
    path = build / "CMakeCache.txt"
    if not path.is_file():
        raise LinkError(f"{path} is missing; configure the build first")
    values = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        match = re.match(r"([A-Za-z_][\w.+-]*):\w+=(.*)", line)
        if match:
            values[match.group(1)] = match.group(2)
    return values


def cxx_compiler(build):
    """The C++ compiler the build uses, as CMake found it (toolchain builds keep it out of the cache)."""
    for path in sorted(build.glob("CMakeFiles/*/CMakeCXXCompiler.cmake")):
        match = re.search(r'set\(CMAKE_CXX_COMPILER "([^"]+)"\)', path.read_text(encoding="utf-8"))
        if match:
            return match.group(1)
    raise LinkError(f"{build} names no C++ compiler")


def compiler_file(compiler, query):
    """The file the compiler links for a -print-... query; it answers the bare name when it has none."""
    answer = run([compiler, query]).strip()
    if not Path(answer).is_absolute() or not Path(answer).exists():
        raise LinkError(f"{compiler} {query} names no file ({answer})")
    return Path(answer).resolve()


def owning_package(path):
    """The Debian package that ships the file ("libz-mingw-w64-dev", "libstdc++-12-dev:amd64")."""
    for line in run(["dpkg-query", "--search", str(path)]).splitlines():
        if not line.startswith("diversion "):
            return line.rpartition(": ")[0].split(", ")[0]
    raise LinkError(f"no package ships {path}")


def debian_library(name, package):
    fields = run(["dpkg-query", "--show", "--showformat",
                  "${binary:Package}\t${Version}\t${source:Package}\t${Maintainer}\t${Architecture}", package])
    binary, version, source, maintainer, architecture = fields.split("\t")
    binary = binary.partition(":")[0]
    copyright_file = Path("/usr/share/doc") / binary / "copyright"
    if not copyright_file.is_file():
        raise LinkError(f"{binary} has no {copyright_file}")
    return Library(name, binary, version, source, maintainer, architecture, copyright_file.resolve(),
                   LICENSES[name])


def built_isal(prefix):
    """ISA-L as scripts/build-isal-mingw64 built it: the source package's fields and copyright."""
    doc = Path(prefix) / "share/doc/libisal"
    if not (doc / "source").is_file() or not (doc / "copyright").is_file():
        raise LinkError(f"{prefix} lacks share/doc/libisal: run scripts/build-isal-mingw64")
    fields = dict(line.split(": ", 1) for line in (doc / "source").read_text(encoding="utf-8").splitlines())
    return Library("ISA-L", fields["Source"], fields["Version"], fields["Source"], fields["Maintainer"],
                   "source", (doc / "copyright").resolve(), LICENSES["ISA-L"])


def is_static(path):
    return Path(path).suffix in (".a", ".o")


def shared_needs(program):
    """The shared objects an ELF program needs (readelf's NEEDED entries)."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "--dynamic", str(program)]))


def build_libraries(build, program=None):
    """The libraries linked into the build's programs, in a fixed order, each once.

    build: the build folder. program: for a native (ELF) build, the program, whose shared
    needs tell which runtime libraries it loads instead of holding them."""
    cache = cmake_cache(build)
    compiler = cxx_compiler(build)
    windows = "mingw" in Path(compiler).name
    needs = shared_needs(program) if program is not None and not windows else []
    found = []  # (library name, file)
    for name, queries in GCC_RUNTIME + (MINGW_RUNTIME if windows else ()):
        shared = SHARED_RUNTIME.get(name)
        if shared and any(need.startswith(shared) for need in needs):
            continue
        found += [(name, compiler_file(compiler, query)) for query in queries]
    zlib = cache.get("ZLIB_LIBRARY_RELEASE") or cache.get("ZLIB_LIBRARY", "")
    if not zlib or zlib.endswith("NOTFOUND"):
        raise LinkError(f"{build}: CMakeCache.txt names no zlib")
    found.append(("zlib", Path(zlib).resolve()))
    libraries = []
    for name, path in found:
        if is_static(path):
            library = debian_library(name, owning_package(path))
            if library not in libraries:
                libraries.append(library)
    if cache.get("KESTRIX_INFLATER") == "isal":
        if windows:
            libraries.append(built_isal(cache["KESTRIX_ISAL_MINGW64"]))
        elif is_static(cache.get("isal_library", "")):
            libraries.append(debian_library("ISA-L", owning_package(Path(cache["isal_library"]).resolve())))
    return libraries

"""The release's bill of materials: an SPDX 2.3 document in JSON.

It names the release (a package holding every shipped file with its SHA-1 and SHA-256), each
library linked into each program (version and supplier from dpkg, license from the table in
linked.py, a purl naming the Debian package), and how they relate: the release CONTAINS its
files, a program STATIC_LINKs its libraries. Nothing in it depends on when or where it is
made: the creation time is the release's, and the document namespace is derived from the
version and the content.
"""

import hashlib
import json
import re
import time
from urllib.parse import quote

OUR_SUPPLIER = "Organization: The Kestrix Unpack authors"
OUR_COPYRIGHT = "Copyright (c) 2026 The Kestrix Unpack authors"


def spdx_id(kind, text):
    """An SPDX identifier (letters, digits, "." and "-" only) for an element of this document."""
    return f"SPDXRef-{kind}-" + re.sub(r"[^A-Za-z0-9.]+", "-", text).strip("-")


def supplier(maintainer):
    """dpkg's "Name <address>" as SPDX writes a supplier: "Organization: Name (address)"."""
    name, _, address = maintainer.partition("<")
    address = address.rstrip(">").strip()
    return f"Organization: {name.strip()}" + (f" ({address})" if address else "")


def purl(library):
    """The package URL of the Debian package (or, for a library built here, source package)."""
    return (f"pkg:deb/debian/{quote(library.package, safe='')}@{quote(library.version, safe='')}"
            f"?arch={library.architecture}")


def file_types(name):
    if name.endswith(".exe"):
        return ["BINARY", "APPLICATION"]
    if name.endswith(".png"):
        return ["IMAGE"]
    if name.endswith(".html"):
        return ["DOCUMENTATION", "TEXT"]
    return ["TEXT"]


def file_element(name, data):
    return {
        "SPDXID": spdx_id("File", name),
        "fileName": f"./{name}",
        "checksums": [{"algorithm": "SHA1", "checksumValue": hashlib.sha1(data).hexdigest()},
                      {"algorithm": "SHA256", "checksumValue": hashlib.sha256(data).hexdigest()}],
        "fileTypes": file_types(name),
    }


def library_element(library):
    if library.architecture == "source":
        origin = (f"Built for this release from the Debian source package {library.source} "
                  f"{library.version} (scripts/build-isal-mingw64).")
    else:
        origin = f"The Debian package {library.package} {library.version}, from the source package {library.source}."
    return {
        "SPDXID": spdx_id("Package", f"{library.name}-{library.package}"),
        "name": library.name,
        "versionInfo": library.version,
        "supplier": supplier(library.maintainer),
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "sourceInfo": origin,
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": library.license,
        "copyrightText": "NOASSERTION",
        "comment": "Its copyright and license, as its Debian copyright file gives them, are in THIRD-PARTY-NOTICES.txt.",
        "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                          "referenceLocator": purl(library)}],
        "primaryPackagePurpose": "LIBRARY",
    }


def verification_code(files):
    """SPDX's package verification code: SHA-1 over the sorted SHA-1s of the package's files."""
    digests = sorted(hashlib.sha1(data).hexdigest() for _, data in files)
    return hashlib.sha1("".join(digests).encode("ascii")).hexdigest()


def relationship(element, kind, related):
    return {"spdxElementId": element, "relationshipType": kind, "relatedSpdxElement": related}


def bill_of_materials(version, release_name, epoch, files, programs, left_out):
    """The document, as bytes.

    release_name: the zip's file name. epoch: the release time. files: [(name, bytes)], every
    shipped file the document lists. programs: [(program's name, [Library])]. left_out: the
    release's files it cannot list with their checksums: itself, and the checksums' file, which
    holds its checksum."""
    libraries = []
    for _, linked in programs:
        libraries += [library for library in linked if library not in libraries]
    # The namespace: the same content gives the same namespace, other content another.
    content = json.dumps([version, [(name, hashlib.sha256(data).hexdigest()) for name, data in files],
                          [purl(library) for library in libraries]])
    digest = hashlib.sha256(content.encode("utf-8")).hexdigest()[:32]
    release = {
        "SPDXID": "SPDXRef-Release",
        "name": "kestrix-unpack",
        "versionInfo": version,
        "packageFileName": release_name,
        "supplier": OUR_SUPPLIER,
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": True,
        "packageVerificationCode": {"packageVerificationCodeValue": verification_code(files),
                                    "packageVerificationCodeExcludedFiles": [f"./{name}" for name in left_out]},
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": "MIT",
        "copyrightText": OUR_COPYRIGHT,
        "primaryPackagePurpose": "APPLICATION",
    }
    relationships = [relationship("SPDXRef-DOCUMENT", "DESCRIBES", "SPDXRef-Release")]
    relationships += [relationship("SPDXRef-Release", "CONTAINS", spdx_id("File", name)) for name, _ in files]
    for program, linked in programs:
        relationships += [relationship(spdx_id("File", program), "STATIC_LINK",
                                       spdx_id("Package", f"{library.name}-{library.package}"))
                          for library in linked]
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": release_name.removesuffix(".zip"),
        "documentNamespace": f"https://spdx.org/spdxdocs/{release_name.removesuffix('.zip')}-{digest}",
        "creationInfo": {
            "created": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
            "creators": [OUR_SUPPLIER, "Tool: kestrix-unpack-scripts-package"],
        },
        "packages": [release] + [library_element(library) for library in libraries],
        "files": [file_element(name, data) for name, data in files],
        "relationships": relationships,
    }
    return (json.dumps(document, indent=2, ensure_ascii=False) + "\n").encode("utf-8")

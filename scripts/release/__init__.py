"""The parts of scripts/package: what the builds link, the notices, the bill of materials, the
Debian package, and the changelog they are made from."""

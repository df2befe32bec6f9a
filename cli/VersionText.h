#pragma once
// The text of --version.

#include <string>

// The program and its version on the first line (as scripts read it), then its copyright, its
// license and the inflate libraries it was built with, as gzip and zstd name theirs.
std::string VersionText();

#pragma once
// Compressed test data made with zlib's own deflate.

#include <cstdint>

#include "TestFiles.h"

// One gzip member holding data.
Bytes Gzip(const Bytes& data);
// zlib-framed data.
Bytes ZlibFramed(const Bytes& data);

// One gzip member holding that many mebibytes of zeros, made in a moment: a large image from a
// small archive.
Bytes GzipOfZeros(std::uint64_t mebibytes);

#pragma once
// Compressed test data made with zlib's own deflate.

#include <cstdint>

#include "TestFiles.h"

// One gzip member holding data.
Bytes Gzip(const Bytes& data);
// zlib-framed data.
Bytes ZlibFramed(const Bytes& data);

// One gzip member holding that many mebibytes of one byte value, made in a moment: a large
// image from a small archive. Zeros are left out of root.img as holes; any other value makes
// an image that takes as long to store as it is large.
Bytes GzipOfRepeatedByte(std::uint64_t mebibytes, unsigned char value);

#pragma once
// Compressed test data made with zlib's own deflate.

#include "TestFiles.h"

// One gzip member holding data.
Bytes Gzip(const Bytes& data);
// zlib-framed data.
Bytes ZlibFramed(const Bytes& data);

#pragma once
// Decompresses a deflate stream framed as gzip or zlib data from one byte stream into
// another, through zlib, in fixed pieces of 32 KiB: memory stays flat whatever the size.

#include "streams/Stream.h"

// Reads compressed data from input's position on and writes the decoded bytes to output at
// its position. Only the first complete compressed stream is decoded: afterwards input's
// position lies just after it, and bytes beyond it are left alone.
// windowBits goes to zlib unchanged; 47 (15 + 32) takes a 32 KiB window and detects gzip or
// zlib framing from the first bytes.
// Raises EZDecompressionError when zlib reports an error, and also when the input ends before
// the compressed stream is complete (-5, "Buffer error"): a cut-off archive is never taken for
// a whole one. Errors of the streams themselves pass through unchanged.
void InflateStream(TStream& input, TStream& output, int windowBits);

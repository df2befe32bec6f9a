#pragma once
// The zlib inflater: the reference for every other inflater, and the one the 32-bit build uses.

#include <cstddef>

#include "streams/Stream.h"

// zlib hands on its output in pieces of this size (the last one may be shorter).
constexpr std::size_t ZLibPieceSize = 32768;

// InflateStream's contract (see InflateStream.h), through zlib.
void ZLibInflateStream(TStream& input, TStream& output, int windowBits);

#pragma once
// Runs zlib's inflater and ISA-L's on the same compressed bytes, in memory, and tells whether
// they agree: the same image and the same input position after the stream, or the same error
// (message and result code). ISA-L runs twice: with the program's pieces, and with small odd
// pieces so that piece boundaries and zlib's taking over after written output are reached.
// Shared by the sameness fuzzer and the test that runs it over the gzip corpus.

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the inflaters agree on the data; otherwise what differs. The one difference
// tolerated is KnownIsalLeniency.
std::string InflaterDifference(const std::uint8_t* data, std::size_t size);

// Whether zlib refuses the data (window bits 47, the whole data in one call) only because a
// block's Huffman code is incomplete ("invalid code lengths set", "invalid literal/lengths
// set", "invalid distances set"). ISA-L accepts an incomplete code, and decodes the same
// bytes as long as no unassigned code occurs; where ISA-L then finishes the member with its
// trailer checked, it gives an image where zlib gives "Data error". Finding this would take a
// second decode of every block (ISA-L does not tell where blocks begin), so it is left as is.
bool KnownIsalLeniency(const std::uint8_t* data, std::size_t size);

#pragma once
// The three looks at the first bytes of a gzip member (RFC 1952: identification 1F 8B, then the
// compression method, 8 for deflate, then the flags), each asked a different question, and so
// each looking at different bytes:
// - IsPayloadMarker: whether a root archive's payload is inflated or copied. Only bytes 1 and 2
//   (8B 08) decide; byte 0 is not examined, so a payload with 8B 08 there is inflated even
//   without 1F, and the inflater refuses it as damaged rather than it being copied as an image.
// - IsPlainMemberHeader: whether ISA-L may decode the member. Its header reader is not zlib's:
//   it is given only what both read alike, 1F 8B 08 with none of the reserved flag bits (which
//   zlib refuses); everything else (zlib framing, damaged headers) is zlib's to answer.
// - StartsMember: whether what follows the image in a payload is a further member, for the note
//   that only the first member is the image: 1F 8B 08, the whole identification and the method.

#include <cstddef>

namespace GzipHeader {

inline constexpr unsigned char Id1 = 0x1F;
inline constexpr unsigned char Id2 = 0x8B;
inline constexpr unsigned char Deflate = 0x08;
inline constexpr unsigned char ReservedFlags = 0xE0;

// Bytes 1 and 2 of a payload.
inline bool IsPayloadMarker(unsigned char byte1, unsigned char byte2) { return byte1 == Id2 && byte2 == Deflate; }

inline bool IsPlainMemberHeader(const unsigned char* bytes, std::size_t count)
{
    return count >= 4 && bytes[0] == Id1 && bytes[1] == Id2 && bytes[2] == Deflate && (bytes[3] & ReservedFlags) == 0;
}

inline bool StartsMember(const unsigned char* bytes, std::size_t count)
{
    return count >= 3 && bytes[0] == Id1 && bytes[1] == Id2 && bytes[2] == Deflate;
}

}  // namespace GzipHeader

#pragma once
// What follows the image in a payload. Only the payload's first gzip member is the image; a
// payload of several members (several files compressed one after another, bgzip's blocks, a
// split output) still gives an image, a short one, and the command line says what it left.

#include <cstdint>

#include "streams/Stream.h"

struct TPayloadRest {
    enum class Kind {
        Nothing,      // the payload ends with the image, or only zeros follow (padding)
        GzipMember,   // a further gzip member follows
        OtherBytes,   // something else follows
    };
    Kind kind = Kind::Nothing;
    std::int64_t size = 0;  // how many bytes follow the image, zeros included
};

// Looks at the payload from its position to its end, after the image was decoded from it: a
// gzip member's header (1F 8B 08) first is a further member; zeros alone are nothing. Reads
// only as far as the first byte that is not zero.
TPayloadRest ExamineRest(TStream& payload);

#include "PayloadRest.h"

#include <algorithm>
#include <vector>

#include "inflate/GzipHeader.h"

TPayloadRest ExamineRest(TStream& payload)
{
    const std::int64_t start = payload.Position();
    const std::int64_t size = std::max<std::int64_t>(payload.Size() - start, 0);
    std::vector<unsigned char> piece(static_cast<std::size_t>(std::min<std::int64_t>(size, 64 * 1024)));
    bool first = true;
    for (std::size_t got; (got = payload.Read(piece.data(), piece.size())) > 0; first = false) {
        if (first && GzipHeader::StartsMember(piece.data(), got))
            return {TPayloadRest::Kind::GzipMember, size};
        if (std::any_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got), [](unsigned char byte) { return byte != 0; }))
            return {TPayloadRest::Kind::OtherBytes, size};
    }
    return {TPayloadRest::Kind::Nothing, size};
}

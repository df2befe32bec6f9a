#include "Stream.h"

#include <algorithm>
#include <vector>

#include "base/Exception.h"

std::int64_t TStream::Size()
{
    const std::int64_t position = Seek(0, SeekOrigin::Current);
    const std::int64_t size = Seek(0, SeekOrigin::End);
    Seek(position, SeekOrigin::Begin);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const std::size_t got = Read(bytes, count);
        if (got == 0) throw EReadError();
        bytes += got;
        count -= got;
    }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count)
{
    if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count)
{
    if (count < 0) throw EReadError();
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr std::size_t pieceSize = 64 * 1024;
    std::vector<unsigned char> piece(static_cast<std::size_t>(std::min<std::int64_t>(count, pieceSize)));
    const std::int64_t total = count;
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, pieceSize));
        source.ReadBuffer(piece.data(), n);
        WriteBuffer(piece.data(), n);
        count -= static_cast<std::int64_t>(n);
    }
    return total;
}

#include "WriteBuffer.h"

#include <algorithm>
#include <cstring>

TWriteBuffer::TWriteBuffer(TStream& target, std::size_t capacity) : target_(target), buffer_(capacity) {}

std::size_t TWriteBuffer::Write(const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t left = count;
    while (left > 0) {
        if (held_ == 0 && left >= buffer_.size()) {
            // Nothing held and a whole buffer's worth at hand: no need to copy it first.
            target_.WriteBuffer(bytes, left);
            break;
        }
        const std::size_t piece = std::min(left, buffer_.size() - held_);
        std::memcpy(buffer_.data() + held_, bytes, piece);
        held_ += piece;
        bytes += piece;
        left -= piece;
        if (held_ == buffer_.size()) Flush();
    }
    return count;
}

std::size_t TWriteBuffer::Read(void*, std::size_t) { return 0; }

std::int64_t TWriteBuffer::Seek(std::int64_t offset, SeekOrigin origin)
{
    Flush();
    return target_.Seek(offset, origin);
}

std::int64_t TWriteBuffer::Size()
{
    Flush();
    return target_.Size();
}

void TWriteBuffer::Flush()
{
    const std::size_t held = held_;
    held_ = 0;  // on a failure the bytes are lost with the error, never written twice
    target_.WriteBuffer(buffer_.data(), held);
}

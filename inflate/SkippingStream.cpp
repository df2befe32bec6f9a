#include "SkippingStream.h"

#include <algorithm>

std::size_t TSkippingStream::Write(const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(left_, count));
    left_ -= dropped;
    if (count > dropped) target_.WriteBuffer(bytes + dropped, count - dropped);
    return count;
}

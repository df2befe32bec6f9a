#include "StreamSlice.h"

#include <algorithm>

#include "base/Exception.h"

TStreamSlice::TStreamSlice(TStream& base, std::int64_t offset, std::int64_t count)
    : base_(base), offset_(offset), count_(count)
{
}

std::size_t TStreamSlice::Read(void* buffer, std::size_t count)
{
    if (position_ < 0 || position_ >= count_ || count == 0) return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), count_ - position_));
    if (!baseInPlace_) {
        base_.SetPosition(offset_ + position_);
        baseInPlace_ = true;
    }
    const std::size_t got = base_.Read(buffer, wanted);
    if (got == 0) throw EReadError();
    position_ += static_cast<std::int64_t>(got);
    return got;
}

std::size_t TStreamSlice::Write(const void*, std::size_t) { return 0; }

std::int64_t TStreamSlice::Seek(std::int64_t offset, SeekOrigin origin)
{
    const std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_ : count_;
    const std::int64_t position = base + offset;
    if (position != position_) baseInPlace_ = false;
    position_ = position;
    return position_;
}

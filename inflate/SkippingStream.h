#pragma once
// Passes written bytes on to another stream, except the first few, which are dropped: when
// a second decoder takes over from the start of the data, what the first one wrote already
// is not written again (the target may be a stream that cannot go back).

#include <cstdint>

#include "streams/Stream.h"

class TSkippingStream : public TStream {
public:
    TSkippingStream(TStream& target, std::uint64_t skip) : target_(target), left_(skip) {}

    std::size_t Write(const void* buffer, std::size_t count) override;
    // Not read from.
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return target_.Seek(offset, origin); }

    // Whether every byte to be dropped has come by.
    bool SkippedAll() const { return left_ == 0; }

private:
    TStream& target_;
    std::uint64_t left_;
};

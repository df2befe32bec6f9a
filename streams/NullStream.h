#pragma once
// A stream that takes every byte written to it and keeps none: a sink for decoding
// data only to learn whether it decodes.

#include "Stream.h"

class TNullStream : public TStream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override
    {
        position_ += static_cast<std::int64_t>(count);
        if (position_ > size_) size_ = position_;
        return count;
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override
    {
        position_ = (origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? position_ : size_) + offset;
        return position_;
    }
    std::int64_t Size() override { return size_; }

private:
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
};

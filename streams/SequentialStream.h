#pragma once
// A stream that is only written, front to back: standard output, a pipe, a FIFO, a device.
// Such files cannot seek; the decode only ever asks where it is or to start at 0, which this
// answers from the count written. Any other move is the write error.

#include <memory>

#include "Stream.h"
#include "base/Exception.h"

class TSequentialStream : public TStream {
public:
    explicit TSequentialStream(std::unique_ptr<TStream> inner) : inner_(std::move(inner)) {}

    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override
    {
        const std::size_t put = inner_->Write(buffer, count);
        position_ += static_cast<std::int64_t>(put);
        return put;
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override
    {
        const bool stays = origin == SeekOrigin::Begin ? offset == position_ : offset == 0;
        if (!stays) throw EWriteError();
        return position_;
    }
    std::int64_t Size() override { return position_; }

private:
    std::unique_ptr<TStream> inner_;
    std::int64_t position_ = 0;
};

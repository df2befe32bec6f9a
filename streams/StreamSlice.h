#pragma once
// A window onto part of another stream: the bytes [offset, offset + count) of the base,
// seen as a stream of their own that starts at position 0. The payload of an archive is
// read through one, so that nothing needs to be copied or held in memory.

#include "Stream.h"

class TStreamSlice : public TStream {
public:
    // The caller checks that the base holds offset + count bytes.
    TStreamSlice(TStream& base, std::int64_t offset, std::int64_t count);

    // Raises the read error when the base ends before the slice does (the file shrank).
    std::size_t Read(void* buffer, std::size_t count) override;
    // A slice is read only: it takes no bytes.
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return count_; }

private:
    TStream& base_;
    std::int64_t offset_;
    std::int64_t count_;
    std::int64_t position_ = 0;
    bool baseInPlace_ = false;  // whether the base's position matches ours
};

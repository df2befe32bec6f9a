#pragma once
// Has the system start storing a file while it is still being written, a few MiB behind the
// write position, so that the flush that makes the finished file durable waits only for its
// tail, not for the whole image. Where the system offers no such call (only Linux does:
// sync_file_range), the flush at the end does all of it.

#include <cstdint>

#include "FileStream.h"

class TWriteBehind : public TStream {
public:
    // Storage is started for every stretch of this many bytes written (or passed over).
    static constexpr std::int64_t DefaultStretch = 8 << 20;

    explicit TWriteBehind(TFileStream& file, std::int64_t stretch = DefaultStretch);

    std::size_t Read(void* buffer, std::size_t count) override { return file_.Read(buffer, count); }
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return file_.Size(); }

private:
    TFileStream& file_;
    std::int64_t stretch_;
    std::int64_t position_;
    std::int64_t started_ = 0;  // storage has been started for the bytes before this
};

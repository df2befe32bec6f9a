#include "WriteBehind.h"

TWriteBehind::TWriteBehind(TFileStream& file, std::int64_t stretch)
    : file_(file), stretch_(stretch), position_(file.Position())
{
}

std::size_t TWriteBehind::Write(const void* buffer, std::size_t count)
{
    const std::size_t put = file_.Write(buffer, count);
    position_ += static_cast<std::int64_t>(put);
    if (position_ - started_ >= stretch_) {
        // A stretch that the sparse writer passed over holds no data: starting it costs nothing.
        file_.StartWriteBack(started_, position_ - started_);
        started_ = position_;
    }
    return put;
}

std::int64_t TWriteBehind::Seek(std::int64_t offset, SeekOrigin origin)
{
    position_ = file_.Seek(offset, origin);
    // Back over bytes already started (the sparse writer's last byte): start from there again.
    if (position_ < started_) started_ = position_;
    return position_;
}

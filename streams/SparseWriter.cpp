#include "SparseWriter.h"

#include <algorithm>
#include <cstring>

#include "base/Exception.h"

namespace {

bool AllZero(const unsigned char* bytes, std::size_t count)
{
    // Each byte equals the next and the first is zero: one vectorised comparison.
    return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

}  // namespace

std::size_t TSparseWriter::Write(const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t left = count;
    while (left > 0) {
        const std::size_t data = DataRun(bytes, left);
        if (data > 0) {
            target_.WriteBuffer(bytes, data);
            position_ += static_cast<std::int64_t>(data);
            written_ = std::max(written_, position_);
        }
        const std::size_t zeros = ZeroRun(bytes + data, left - data);
        if (zeros > 0) position_ = target_.Seek(static_cast<std::int64_t>(zeros), SeekOrigin::Current);
        reached_ = std::max(reached_, position_);
        bytes += data + zeros;
        left -= data + zeros;
    }
    return count;
}

std::size_t TSparseWriter::DataRun(const unsigned char* bytes, std::size_t count) const
{
    std::size_t run = 0;
    while (run < count) {
        const std::size_t block = std::min(ZeroBlockSize, count - run);
        // Zeros may be left out only where nothing was written before.
        const bool beyondWritten = position_ + static_cast<std::int64_t>(run) >= written_;
        if (beyondWritten && AllZero(bytes + run, block)) break;
        run += block;
    }
    return run;
}

std::size_t TSparseWriter::ZeroRun(const unsigned char* bytes, std::size_t count)
{
    std::size_t run = 0;
    while (run < count) {
        const std::size_t block = std::min(ZeroBlockSize, count - run);
        if (!AllZero(bytes + run, block)) break;
        run += block;
    }
    return run;
}

std::size_t TSparseWriter::Read(void*, std::size_t) { return 0; }

std::int64_t TSparseWriter::Seek(std::int64_t offset, SeekOrigin origin)
{
    if (origin == SeekOrigin::End) {
        offset += Size();
        origin = SeekOrigin::Begin;
    }
    position_ = target_.Seek(offset, origin);
    return position_;
}

std::int64_t TSparseWriter::Size() { return std::max(written_, reached_); }

void TSparseWriter::Finish()
{
    if (reached_ <= written_) return;
    static const unsigned char zero = 0;
    target_.Seek(reached_ - 1, SeekOrigin::Begin);
    target_.WriteBuffer(&zero, 1);
    position_ = written_ = reached_;
}

#pragma once
// Gathers small writes into large ones on their way to another stream: passing each small
// piece to the system as a call of its own costs more than the copy. A write at least as
// large as the buffer, with nothing held, goes straight through uncopied. Bytes reach the
// target in order; what is still held goes out on Flush, or is dropped with the buffer (an
// abandoned write needs no flushing).

#include <vector>

#include "Stream.h"

class TWriteBuffer : public TStream {
public:
    TWriteBuffer(TStream& target, std::size_t capacity);

    // Takes all count bytes, passing them on whenever the buffer fills. Raises the write
    // error when the target takes fewer bytes than it is given.
    std::size_t Write(const void* buffer, std::size_t count) override;
    // A write buffer is not read: it gives no bytes.
    std::size_t Read(void* buffer, std::size_t count) override;
    // Flushes, then positions the target.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override;

    // Passes every held byte on; raises the write error when the target takes fewer.
    void Flush();

private:
    TStream& target_;
    std::vector<unsigned char> buffer_;
    std::size_t held_ = 0;
};

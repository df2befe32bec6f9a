#pragma once
// A sequence of bytes with a current position: the one interface through which the
// archive is read and the image is written. Sizes and positions are 64-bit.

#include <cstddef>
#include <cstdint>

enum class SeekOrigin { Begin, Current, End };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to count bytes at the position; returns how many were read
    // (0 at or past the end, which is no error).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes up to count bytes at the position; returns how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Moves the position; any offset at or past the end is accepted. Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Size();

    std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }

    // Reads exactly count bytes or raises the read error.
    void ReadBuffer(void* buffer, std::size_t count);
    // Writes exactly count bytes or raises the write error.
    void WriteBuffer(const void* buffer, std::size_t count);

    // Copies bytes from source into this stream and returns how many were copied.
    // count > 0: exactly count bytes from the source's position, the read error when fewer remain;
    // count = 0: the whole source from its start; count < 0: the read error, nothing copied.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

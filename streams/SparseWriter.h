#pragma once
// Writes a new file front to back, leaving out the runs of zero bytes: over a run of zeros
// beyond everything written so far it only moves the position, so the file system records
// a hole (where it keeps holes) or fills the gap with zeros itself. A disk image is mostly
// free space, and storing gigabytes of zeros through the page cache is most of an unpack's
// time. The file reads back byte for byte as written; Finish stores its last byte, so that a
// file that ends in zeros still has its whole size.

#include "Stream.h"

class TSparseWriter : public TStream {
public:
    // Zeros are left out only past the target's present end, so a target that already holds
    // bytes keeps none of them where zeros are written.
    explicit TSparseWriter(TStream& target) : target_(target), written_(target.Size()) {}

    // Takes all count bytes; raises the write error when the target takes fewer.
    std::size_t Write(const void* buffer, std::size_t count) override;
    // A sparse writer is not read: it gives no bytes.
    std::size_t Read(void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // The size the file has once finished.
    std::int64_t Size() override;

    // Gives the file its whole size when it ends in a run of zeros that was left out.
    void Finish();

    // Zeros are looked for in blocks of this size (from the start of each write).
    static constexpr std::size_t ZeroBlockSize = 64 * 1024;

private:
    // How many bytes from the start are to be written: blocks up to the first block of zeros
    // that may be left out.
    std::size_t DataRun(const unsigned char* bytes, std::size_t count) const;
    // How many bytes from the start are blocks of zeros.
    static std::size_t ZeroRun(const unsigned char* bytes, std::size_t count);

    TStream& target_;
    std::int64_t position_ = 0;
    std::int64_t written_;  // the target's end: zeros before it are stored, never left out
    std::int64_t reached_ = 0;  // the furthest position any write reached
};

#include "ZLibInflate.h"

#include <zlib.h>

#include <cstring>

#include "ZLibErrors.h"

namespace {

// Owns one initialised zlib inflater and ends it exactly once, on every way out.
class TInflater {
public:
    explicit TInflater(int windowBits)
    {
        std::memset(&record_, 0, sizeof record_);  // empty allocator fields: zlib's own heap functions
        CheckInflateResult(inflateInit2(&record_, windowBits), true);
    }
    ~TInflater()
    {
        if (!ended_) inflateEnd(&record_);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    z_stream& Record() { return record_; }

    // Ends the inflater on the normal way out, where a failure to end is reported.
    void End()
    {
        ended_ = true;
        CheckInflateResult(inflateEnd(&record_), true);
    }

private:
    z_stream record_;
    bool ended_ = false;
};

}  // namespace

void ZLibInflateStream(TStream& input, TStream& output, int windowBits)
{
    TInflater inflater(windowBits);
    z_stream& record = inflater.Record();
    unsigned char in[ZLibPieceSize];
    unsigned char out[ZLibPieceSize];

    int last = Z_OK;
    record.avail_in = static_cast<uInt>(input.Read(in, ZLibPieceSize));
    while (last != Z_STREAM_END && record.avail_in > 0) {
        record.next_in = in;
        do {
            record.next_out = out;
            record.avail_out = ZLibPieceSize;
            last = CheckInflateResult(inflate(&record, Z_NO_FLUSH), false);
            // A short write (a full disk) is the write error, never a shorter image.
            output.WriteBuffer(out, ZLibPieceSize - record.avail_out);
        } while (last != Z_STREAM_END && last != Z_NEED_DICT && record.avail_out == 0);
        // No preset dictionary is ever supplied, so such a stream cannot be decoded.
        if (last == Z_NEED_DICT) throw EZDecompressionError(Z_NEED_DICT);
        // Give back what zlib did not consume, so that the input stands right after the stream.
        if (record.avail_in > 0) input.Seek(-static_cast<std::int64_t>(record.avail_in), SeekOrigin::Current);
        if (last != Z_STREAM_END) record.avail_in = static_cast<uInt>(input.Read(in, ZLibPieceSize));
    }
    // The input ended before the compressed stream did.
    if (last != Z_STREAM_END) CheckInflateResult(Z_BUF_ERROR, true);
    inflater.End();
}

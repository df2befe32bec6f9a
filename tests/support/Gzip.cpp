#include "Gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace {

Bytes Deflate(const Bytes& data, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

}  // namespace

Bytes Gzip(const Bytes& data) { return Deflate(data, 15 + 16); }
Bytes ZlibFramed(const Bytes& data) { return Deflate(data, 15); }

Bytes GzipOfRepeatedByte(std::uint64_t mebibytes, unsigned char value)
{
    // Each mebibyte is deflated after a full flush, which forgets the history: every piece
    // after the first comes out the same, so gigabytes are made by repeating one piece.
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) throw std::runtime_error("deflateInit2");
    const Bytes mebibyte(1u << 20, value);
    const auto piece = [&](int flush, bool withInput) {
        Bytes out(mebibyte.size() + 1024);
        stream.next_in = const_cast<Bytef*>(mebibyte.data());
        stream.avail_in = withInput ? static_cast<uInt>(mebibyte.size()) : 0;
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        if (stream.avail_in != 0) throw std::runtime_error("deflate");
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    const Bytes first = mebibytes > 0 ? piece(Z_FULL_FLUSH, true) : Bytes{};
    const Bytes repeated = mebibytes > 1 ? piece(Z_FULL_FLUSH, true) : Bytes{};
    const Bytes closing = piece(Z_FINISH, false);
    deflateEnd(&stream);

    uLong crc = crc32(0, nullptr, 0);
    const uLong pieceCrc = crc32(crc32(0, nullptr, 0), mebibyte.data(), static_cast<uInt>(mebibyte.size()));
    for (std::uint64_t i = 0; i < mebibytes; ++i) crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(mebibyte.size()));
    const std::uint64_t size = mebibytes << 20;

    const unsigned char header[] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF};
    Bytes out;
    out.reserve(sizeof header + first.size() + repeated.size() * mebibytes + closing.size() + 8);
    const auto append = [&out](const unsigned char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) out.push_back(bytes[i]);
    };
    append(header, sizeof header);
    append(first.data(), first.size());
    for (std::uint64_t i = 1; i < mebibytes; ++i) append(repeated.data(), repeated.size());
    append(closing.data(), closing.size());
    for (const std::uint64_t value : {std::uint64_t{crc}, size})
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
    return out;
}

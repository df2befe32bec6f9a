// The benchmark's yardstick: a bare zlib inflate loop in the zpipe shape (32 KiB input and
// output buffers, one write per inflate call), decoding a gzip file into a file, or into
// nothing at all (memory sink, zlib's own floor).
//   zlib-pipe INPUT.gz OUTPUT     decode into OUTPUT
//   zlib-pipe INPUT.gz -          decode and discard

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned pieceSize = 32768;

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

// 0 on success; the zlib or I/O failure otherwise.
int Inflate(int in, int out)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return 2;
    unsigned char input[pieceSize];
    unsigned char output[pieceSize];
    int result = Z_OK;
    do {
        const ssize_t got = ::read(in, input, pieceSize);
        if (got <= 0) break;
        stream.avail_in = static_cast<uInt>(got);
        stream.next_in = input;
        do {
            stream.avail_out = pieceSize;
            stream.next_out = output;
            result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
                inflateEnd(&stream);
                return 3;
            }
            const std::size_t have = pieceSize - stream.avail_out;
            if (out >= 0 && !WriteAll(out, output, have)) {
                inflateEnd(&stream);
                return 4;
            }
        } while (stream.avail_out == 0);
    } while (result != Z_STREAM_END);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zlib-pipe INPUT.gz OUTPUT|-\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    const bool discard = std::strcmp(argv[2], "-") == 0;
    const int out = discard ? -1 : ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || (!discard && out < 0)) {
        std::perror("zlib-pipe");
        return 1;
    }
    const int status = Inflate(in, out);
    if (status != 0) std::fprintf(stderr, "zlib-pipe: failed (%d)\n", status);
    if (out >= 0 && ::close(out) != 0) return 1;
    ::close(in);
    return status;
}

// Writes the fuzzer's seed archives, a few KB each, into the folder named on the command line:
// one of every kind the extraction tests use (whole, damaged, cut short, raw, odd headers).

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/Gzip.h"
#include "support/TestFiles.h"

namespace {

Bytes Text()
{
    std::string text;
    for (int line = 0; line < 60; ++line) text += "line " + std::to_string(line) + ": /etc/config/network option ifname eth0\n";
    return BytesOf(text);
}

Bytes Joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes Cut(const Bytes& bytes, std::size_t keep) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)); }

// A gzip member whose header carries every optional field: extra data, name, comment and the
// header's own CRC, all of which the inflater must step over.
Bytes GzipWithHeaderFields(const Bytes& data)
{
    const Bytes plain = Gzip(data);
    Bytes header = {0x1F, 0x8B, 0x08, 0x1E, 0, 0, 0, 0, 0, 0x03, 4, 0, 'a', 'b', 'c', 'd'};
    for (const char* field : {"root.img", "comment"}) {
        const Bytes text = BytesOf(field);
        header.insert(header.end(), text.begin(), text.end());
        header.push_back(0);
    }
    const uLong crc = crc32(0, header.data(), static_cast<uInt>(header.size()));
    header.push_back(static_cast<unsigned char>(crc & 0xFF));
    header.push_back(static_cast<unsigned char>((crc >> 8) & 0xFF));
    return Joined(header, Bytes(plain.begin() + 10, plain.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const Bytes text = Gzip(Text());
    const Bytes noise = Gzip(NoiseBytes(1500, 3));
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"text", RootArchive(text)},
        {"noise", RootArchive(noise)},
        {"zeros-64k", RootArchive(Gzip(Bytes(65536, 0)))},
        {"empty-member", RootArchive(Gzip({}))},
        {"two-members", RootArchive(Joined(text, noise))},
        {"trailing-bytes", RootArchive(Joined(text, BytesOf("tail")))},
        {"cut-short", RootArchive(Cut(text, text.size() / 2))},
        {"bad-crc", RootArchive(Flipped(text, text.size() - 6))},
        {"header-fields", RootArchive(GzipWithHeaderFields(Text()))},
        {"zlib-framed", RootArchive(ZlibFramed(Text()))},
        {"raw", RootArchive(Text())},
        {"empty-payload", RootArchive({})},
        {"signature-only", BytesOf("jhls")},
    };
    for (const auto& [name, bytes] : seeds) WriteFile(folder / (name + ".root.gz"), bytes);
    return 0;
}

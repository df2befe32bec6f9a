// Writes the fuzzers' seeds, a few KB each: root archives into the first folder named on the
// command line, one of every kind the extraction tests use (whole, damaged, cut short, raw, odd
// headers), and their bare payloads into the second, when it is named, for the sameness fuzzer.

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
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER [PAYLOAD_FOLDER]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const Bytes text = Gzip(Text());
    const Bytes noise = Gzip(NoiseBytes(1500, 3));
    const std::vector<std::pair<std::string, Bytes>> payloads = {
        {"text", text},
        {"noise", noise},
        {"zeros-64k", Gzip(Bytes(65536, 0))},
        {"empty-member", Gzip({})},
        {"two-members", Joined(text, noise)},
        {"trailing-bytes", Joined(text, BytesOf("tail"))},
        {"cut-short", Cut(text, text.size() / 2)},
        {"bad-crc", Flipped(text, text.size() - 6)},
        {"header-fields", GzipWithHeaderFields(Text())},
        {"zlib-framed", ZlibFramed(Text())},
        {"raw", Text()},
        {"empty-payload", {}},
    };
    for (const auto& [name, bytes] : payloads) WriteFile(folder / (name + ".root.gz"), RootArchive(bytes));
    WriteFile(folder / "signature-only.root.gz", BytesOf("jhls"));
    if (argc == 3) {
        const std::filesystem::path payloadFolder = argv[2];
        std::filesystem::create_directories(payloadFolder);
        for (const auto& [name, bytes] : payloads) WriteFile(payloadFolder / (name + ".gz"), bytes);
    }
    return 0;
}

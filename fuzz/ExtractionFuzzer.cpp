// libFuzzer target over the whole extraction: the input becomes root.gz beside an earlier
// root.img, ExtractRootImage runs as the Unpack command calls it, and the result must be
// either the image an independent decode gives, or one of our errors with the earlier
// root.img untouched and no temporary file left. Any other end aborts, which the fuzzer
// reports.
//
// An input that starts with "jhls" is the whole archive (so that short and odd archives are
// reached too); any other input is a payload, put behind a 512-byte header. This keeps the
// mutations on the bytes that matter and lets plain .gz files serve as seeds.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "ReferenceDecode.h"
#include "base/Exception.h"
#include "extract/PayloadExtraction.h"
#include "inflate/ZLibErrors.h"
#include "support/InflaterSameness.h"

namespace fs = std::filesystem;

namespace {

const Bytes previousImage = {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};

// A folder of this process's own, in memory when the system offers one; removed at exit.
class FuzzFolder {
public:
    FuzzFolder()
    {
        const char* chosen = std::getenv("KESTRIX_FUZZ_DIR");
        const fs::path base = chosen ? fs::path(chosen) : fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path_ = base / ("kestrix-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~FuzzFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void Fail(const std::string& what)
{
    std::fprintf(stderr, "extraction fuzzer: %s\n", what.c_str());
    std::abort();
}

void Store(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) Fail("cannot write " + path.string());
}

Bytes Load(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes ArchiveOf(const std::uint8_t* data, std::size_t size)
{
    if (size >= 4 && std::memcmp(data, "jhls", 4) == 0) return Bytes(data, data + size);
    Bytes archive(512, 0);
    std::memcpy(archive.data(), "jhls", 4);
    archive.insert(archive.end(), data, data + size);
    return archive;
}

// After any extraction the folder holds exactly the archive and the image.
void CheckNoStrayFiles(const fs::path& folder)
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "root.gz" && name != "root.img") Fail("stray file " + name);
        ++count;
    }
    if (count != 2) Fail("root.gz or root.img is missing");
}

std::string KindName(ExpectedOutcome::Kind kind)
{
    switch (kind) {
    case ExpectedOutcome::Image: return "success";
    case ExpectedOutcome::ReadError: return "the read error";
    case ExpectedOutcome::DecompressError: return "a decompression error";
    }
    return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzFolder folder;
    const fs::path archivePath = folder.Path() / "root.gz";
    const fs::path imagePath = folder.Path() / "root.img";
    const Bytes archive = ArchiveOf(data, size);
    Store(archivePath, archive);
    Store(imagePath, previousImage);

    const ExpectedOutcome expected = ExpectedExtraction(archive);
    ExpectedOutcome actual;
    std::string message;
    try {
        const auto count = static_cast<std::int64_t>(archive.size()) - 512;
        ExtractRootImage(archivePath, 512, count, imagePath);
    } catch (const EZDecompressionError& error) {
        actual.kind = ExpectedOutcome::DecompressError;
        actual.resultCode = error.ResultCode;
        message = error.what();
    } catch (const EReadError& error) {
        actual.kind = ExpectedOutcome::ReadError;
        message = error.what();
    }
    // Any other exception escapes and ends the run: no other error belongs here.

    // ISA-L's one known leniency: an image where zlib refuses an incomplete Huffman code.
    const bool toleratedLeniency = expected.kind == ExpectedOutcome::DecompressError &&
                                   actual.kind == ExpectedOutcome::Image &&
                                   KnownIsalLeniency(archive.data() + 512, archive.size() - 512);
    if (toleratedLeniency) {
        CheckNoStrayFiles(folder.Path());
        return 0;
    }
    if (actual.kind != expected.kind || actual.resultCode != expected.resultCode)
        Fail("expected " + KindName(expected.kind) + " " + std::to_string(expected.resultCode) + ", got " +
             KindName(actual.kind) + " " + std::to_string(actual.resultCode) + " (" + message + ")");
    if (actual.kind == ExpectedOutcome::Image && Load(imagePath) != expected.image) Fail("the image differs from zlib's");
    if (actual.kind != ExpectedOutcome::Image && Load(imagePath) != previousImage) Fail("the earlier root.img changed");
    CheckNoStrayFiles(folder.Path());
    return 0;
}

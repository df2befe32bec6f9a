// Checks that zlib's inflater and ISA-L's agree on every file in the folders and files named
// on the command line (the gzip corpus): prints each difference, then "N passed, M failed".
//   inflater_sameness PATH...

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/InflaterSameness.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> FilesIn(const fs::path& path)
{
    if (!fs::is_directory(path)) return {path};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    int passed = 0;
    int failed = 0;
    for (int i = 1; i < argc; ++i)
        for (const fs::path& file : FilesIn(argv[i])) {
            std::ifstream stream(file, std::ios::binary);
            const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
            const std::string difference = InflaterDifference(bytes.data(), bytes.size());
            if (difference.empty()) {
                ++passed;
            } else {
                ++failed;
                std::printf("FAIL %s: %s\n", file.filename().string().c_str(), difference.c_str());
            }
        }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}

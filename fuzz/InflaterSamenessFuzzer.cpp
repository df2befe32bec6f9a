// libFuzzer target: zlib's inflater and ISA-L's must agree on every input, in memory (the
// input is the compressed data itself): the same image, or the same error message and code.
// Any difference aborts, which the fuzzer reports and keeps.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/InflaterSameness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string difference = InflaterDifference(data, size);
    if (!difference.empty()) {
        std::fprintf(stderr, "inflater sameness: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}

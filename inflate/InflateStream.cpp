#include "InflateStream.h"

#if KESTRIX_INFLATE_WITH_ISAL
#include "IsalInflate.h"
#else
#include "ZLibInflate.h"
#endif

void InflateStream(TStream& input, TStream& output, int windowBits)
{
#if KESTRIX_INFLATE_WITH_ISAL
    IsalInflateStream(input, output, windowBits);
#else
    ZLibInflateStream(input, output, windowBits);
#endif
}

const char* InflaterName()
{
#if KESTRIX_INFLATE_WITH_ISAL
    return "ISA-L";
#else
    return "zlib";
#endif
}

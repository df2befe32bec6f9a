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

#include <cstdio>

#include "ConsoleText.h"

void WriteStandardText(StandardStream stream, std::string_view text)
{
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

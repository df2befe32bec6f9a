#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "ConsoleText.h"
#include "streams/FileErrors.h"
#include "streams/FileStream.h"

void WriteStandardText(StandardStream stream, std::string_view text)
{
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

bool IsTerminal(StandardStream stream)
{
    return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

std::unique_ptr<TStream> OpenStandardOutput()
{
    std::fflush(stdout);
    const int fd = ::dup(STDOUT_FILENO);
    if (fd < 0) throw FileCreateError("-", errno);
    return std::make_unique<TFileStream>(fd);
}

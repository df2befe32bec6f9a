// kestrix-unpack: the command-line front end.

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ConsoleText.h"

#ifdef _WIN32
#include "streams/Utf16.h"

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf16ToUtf8(argv[i]));
#else
int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
#endif
    const CommandResult result = RunCommandLine(arguments);
    WriteStandardText(StandardStream::Output, result.out);
    WriteStandardText(StandardStream::Error, result.err);
    return result.exitCode;
}

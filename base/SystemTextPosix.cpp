#include <cerrno>
#include <cstring>
#include <system_error>

#include "SystemText.h"

int LastSystemError() { return errno; }

std::string SystemErrorText(int code)
{
    return TrimSystemMessage(std::generic_category().message(code));
}

std::string FullPathText(const std::filesystem::path& path)
{
    if (path.empty()) return {};
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    return PathToUtf8(full.empty() ? path : full.lexically_normal());
}

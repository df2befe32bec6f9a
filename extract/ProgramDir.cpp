#include "ProgramDir.h"

std::wstring ProgramDirFromModulePath(std::wstring_view modulePath)
{
    const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L':'; };
    // 1-based position of the last separator, 0 when there is none.
    std::size_t position = modulePath.find_last_of(L"\\:");
    position = position == std::wstring_view::npos ? 0 : position + 1;
    // Drop the final backslash, unless it follows another separator (as in D:\).
    if (position > 1 && modulePath[position - 1] == L'\\' && !isSeparator(modulePath[position - 2])) --position;
    return std::wstring(modulePath.substr(0, position));
}

std::filesystem::path RootImagePath(const std::filesystem::path& programDir) { return programDir / "root.img"; }

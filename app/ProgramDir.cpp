#include "ProgramDir.h"

#include "extract/RootArchive.h"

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

std::wstring ReadWholePath(const std::function<std::size_t(wchar_t* buffer, std::size_t size)>& read)
{
    // A cut path fills the buffer to the last character: only a shorter one is whole.
    std::wstring path(260, L'\0');
    for (;;) {
        const std::size_t length = read(path.data(), path.size());
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::filesystem::path RootImagePath(const std::filesystem::path& programDir) { return programDir / RootImageName; }

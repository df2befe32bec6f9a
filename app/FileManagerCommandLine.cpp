#include "FileManagerCommandLine.h"

std::wstring ExplorerPath(std::wstring_view windowsDir)
{
    std::wstring path(windowsDir);
    // The Windows folder has no trailing separator unless it is a drive's root.
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + L"explorer.exe";
}

std::wstring FileManagerCommandLine(std::wstring_view windowsDir, std::wstring_view file)
{
    return ExplorerPath(windowsDir) + L" /select,\"" + std::wstring(file) + L"\"";
}

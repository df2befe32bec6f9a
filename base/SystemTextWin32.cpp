#include <windows.h>

#include "SystemText.h"
#include "Utf16.h"

int LastSystemError() { return static_cast<int>(GetLastError()); }

std::string SystemErrorText(int code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    return TrimSystemMessage(Utf16ToUtf8(text));
}

std::string FullPathText(const std::filesystem::path& path)
{
    const std::wstring& given = path.native();
    if (given.empty()) return {};
    const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return Utf16ToUtf8(given);
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return Utf16ToUtf8(given);
    full.resize(length);
    return Utf16ToUtf8(full);
}

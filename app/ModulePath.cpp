#include "ModulePath.h"

#include <windows.h>

#include "app/Win32Error.h"

std::wstring RunningProgramPath()
{
    // A path that does not fit comes back cut to the buffer: grow it until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) ThrowLastError("GetModuleFileNameW");
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

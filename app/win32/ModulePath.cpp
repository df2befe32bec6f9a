#include "ModulePath.h"

#include <windows.h>

#include "app/ProgramDir.h"
#include "app/win32/Win32Error.h"

std::wstring RunningProgramPath()
{
    std::wstring path = ReadWholePath([](wchar_t* buffer, std::size_t size) -> std::size_t {
        return GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(size));
    });
    if (path.empty()) ThrowLastError("GetModuleFileNameW");
    return path;
}

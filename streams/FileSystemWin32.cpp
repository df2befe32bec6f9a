#include <windows.h>

#include "FileErrors.h"
#include "FileSystem.h"

void MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Windows refuses to replace a read-only file; say so the same way everywhere
    // (some implementations of the call replace it all the same).
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        throw FileCreateError(to, ERROR_ACCESS_DENIED);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        throw FileCreateError(to, static_cast<int>(GetLastError()));
}

void RemoveFileQuietly(const std::filesystem::path& path) noexcept { DeleteFileW(path.c_str()); }

bool IsAlreadyExistsError(int systemError)
{
    return systemError == ERROR_FILE_EXISTS || systemError == ERROR_ALREADY_EXISTS;
}

unsigned long CurrentProcessNumber() { return GetCurrentProcessId(); }

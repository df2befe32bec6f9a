#include <windows.h>

#include "FileErrors.h"
#include "FileSystem.h"

void CheckReplaceable(const std::filesystem::path& to)
{
    // Windows refuses to replace a read-only file; say so the same way everywhere
    // (some implementations of the call replace it all the same).
    // A folder is never replaced by a file either.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw FileCreateError(to, ERROR_ACCESS_DENIED);
}

void MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    CheckReplaceable(to);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        throw FileCreateError(to, static_cast<int>(GetLastError()));
}

void RemoveFileQuietly(const std::filesystem::path& path) noexcept { DeleteFileW(path.c_str()); }

namespace {

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The volume and index that tell a file from every other; nothing when it cannot be opened.
// Opened for no access and shared with everyone, so that a file held open by anyone is seen.
bool FileIdentity(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second) noexcept
{
    BY_HANDLE_FILE_INFORMATION a {};
    BY_HANDLE_FILE_INFORMATION b {};
    return FileIdentity(first, a) && FileIdentity(second, b) && SameIdentity(a, b);
}

bool IsOpenFile(std::intptr_t handle, const std::filesystem::path& path) noexcept
{
    BY_HANDLE_FILE_INFORMATION open {};
    BY_HANDLE_FILE_INFORMATION named {};
    return GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &open) && FileIdentity(path, named) &&
           SameIdentity(open, named);
}

FileKind KindOf(const std::filesystem::path& path)
{
    // Devices (NUL, CON, COM1) have no attributes to read; opening tells them apart.
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Held open without sharing: a file all the same (it exists).
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::Regular;
        }
        return FileKind::Missing;
    }
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) return FileKind::Special;
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FileKind::Directory;
    return FileKind::Regular;
}

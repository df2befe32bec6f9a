#include <windows.h>

#include <cstdint>
#include <string>

#include "FileErrors.h"
#include "FileSystem.h"
#include "TargetClaim.h"
#include "TemporaryName.h"

// The claim is a semaphore of one count: whoever takes the count holds the claim. Unlike a
// mutex it belongs to no thread, so a second claim of the same thread is refused as well, and
// its name lives only while a handle to it is open, so a run that is killed leaves none behind.

struct TTargetClaim::THeld {
    HANDLE semaphore = nullptr;
    ~THeld()
    {
        if (!semaphore) return;
        ReleaseSemaphore(semaphore, 1, nullptr);
        CloseHandle(semaphore);
    }
};

namespace {

// FNV-1a, 64 bits.
class THash {
public:
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 1099511628211ull;
        }
    }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 14695981039346656037ull;
};

// What tells the target's folder from every other however it is reached (another drive letter,
// a share of this machine, a junction): its volume and file index; where the folder cannot be
// opened, its full path as the file system compares names.
void AddFolderIdentity(THash& hash, const std::filesystem::path& folder)
{
    const HANDLE handle = CreateFileW(LongPathForm(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (known) {
        hash.Add(&info.dwVolumeSerialNumber, sizeof info.dwVolumeSerialNumber);
        hash.Add(&info.nFileIndexHigh, sizeof info.nFileIndexHigh);
        hash.Add(&info.nFileIndexLow, sizeof info.nFileIndexLow);
        return;
    }
    const std::wstring full = NameAsCompared(std::filesystem::absolute(folder).native());
    hash.Add(full.data(), full.size() * sizeof(wchar_t));
}

// "Global\kestrix-unpack-" and 16 hex digits: one name per target on this machine, seen from
// every session (a service, another user's desktop).
std::wstring ClaimName(const std::filesystem::path& target)
{
    THash hash;
    AddFolderIdentity(hash, FolderOf(target));
    const std::wstring targetName = NameAsCompared(target.filename().native());
    hash.Add(targetName.data(), targetName.size() * sizeof(wchar_t));
    std::wstring name = L"Global\\kestrix-unpack-";
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash.Value() >> shift) & 0xF];
    return name;
}

}  // namespace

TTargetClaim::TTargetClaim(const std::filesystem::path& target) : held_(std::make_unique<THeld>())
{
    const HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, ClaimName(target).c_str());
    if (!semaphore) {
        // Made by a run of another user, whose object this one may not open: that run holds it.
        if (GetLastError() == ERROR_ACCESS_DENIED) throw TargetBusyError(target);
        return;  // no claim to be had here: none is held, and none refused
    }
    if (WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0) {
        CloseHandle(semaphore);
        throw TargetBusyError(target);
    }
    held_->semaphore = semaphore;
}

TTargetClaim::~TTargetClaim() = default;

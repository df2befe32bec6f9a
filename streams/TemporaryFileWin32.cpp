#include <windows.h>

#include <cstring>
#include <system_error>
#include <vector>

#include "FileErrors.h"
#include "FileSystem.h"
#include "TemporaryFile.h"

// The temporary file is open without FILE_SHARE_DELETE from its creation to its rename, so no
// other run can remove it: only a leftover of a run that was killed can be deleted.

namespace {

// The temporary name is longer than its target's. Where the system has long paths turned off,
// a target just short of 260 characters would fail on its temporary name alone: a full path
// of 260 characters or more is given in its \\?\ form, which has no such limit.
std::filesystem::path WithoutLengthLimit(const std::filesystem::path& path)
{
    const std::wstring& given = path.native();
    if (given.starts_with(L"\\\\?\\") || given.starts_with(L"\\\\.\\")) return path;
    const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed || length < MAX_PATH) return path;
    full.resize(length);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    return L"\\\\?\\" + full;
}

void RemoveLeftovers(const std::filesystem::path& folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (IsTemporaryName(entry->path().filename())) DeleteFileW(entry->path().c_str());
}

// Renames the open file over the target without letting go of it; false when the system does
// not offer renaming an open file (error then says why), so the caller closes and moves it.
bool RenameOpenFile(HANDLE file, const std::filesystem::path& target, DWORD& error)
{
    const std::wstring name = std::filesystem::absolute(target).wstring();
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    if (SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) return true;
    error = GetLastError();
    return false;
}

}  // namespace

struct TTemporaryFile::THold {};

TTemporaryFile::TTemporaryFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(WithoutLengthLimit(TemporaryPathFor(target_)))
{
    const std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
    CheckReplaceable(target_);
    RemoveLeftovers(folder);
    constexpr int attempts = 5;
    for (int attempt = 0; !stream_; ++attempt) {
        if (attempt == attempts) throw TargetBusyError(target_);
        const HANDLE file = CreateFileW(temporary_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            stream_ = std::make_unique<TFileStream>(reinterpret_cast<std::intptr_t>(file));
            named_ = true;
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) throw FileCreateError(target_, static_cast<int>(error));
        // A leftover is removed and the name taken; a file held open is another unpack's.
        if (!DeleteFileW(temporary_.c_str())) {
            const DWORD removal = GetLastError();
            if (removal == ERROR_SHARING_VIOLATION || removal == ERROR_ACCESS_DENIED) throw TargetBusyError(target_);
            if (removal != ERROR_FILE_NOT_FOUND) throw FileCreateError(target_, static_cast<int>(removal));
        }
    }
}

TTemporaryFile::~TTemporaryFile()
{
    if (committed_ || !stream_) return;
    // Deleted through its own handle, so it is never let go while it still has its name.
    FILE_DISPOSITION_INFO disposal {TRUE};
    const bool marked = SetFileInformationByHandle(reinterpret_cast<HANDLE>(stream_->Handle()), FileDispositionInfo,
                                                   &disposal, sizeof disposal) != 0;
    stream_.reset();
    if (!marked) RemoveFileQuietly(temporary_);
}

void TTemporaryFile::Commit()
{
    CheckReplaceable(target_);
    DWORD error = 0;
    if (RenameOpenFile(reinterpret_cast<HANDLE>(stream_->Handle()), target_, error)) {
        committed_ = true;
        stream_->Close();
        return;
    }
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_CALL_NOT_IMPLEMENTED)
        throw FileCreateError(target_, static_cast<int>(error));
    stream_->Close();
    try {
        MoveFileOver(temporary_, target_);
    } catch (...) {
        RemoveFileQuietly(temporary_);
        stream_.reset();
        throw;
    }
    committed_ = true;
}

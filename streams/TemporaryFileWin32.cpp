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

// Virus scanners, the search indexer and the disk-image tool the user opened the image with
// hold a file for a moment; a replacement that meets one is tried again for this long.
constexpr ULONGLONG replaceRetryFor = 2000;
constexpr DWORD replaceRetryEvery = 100;

void RemoveLeftovers(const std::filesystem::path& folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (IsTemporaryName(entry->path().filename())) DeleteFileW(LongPathForm(entry->path()).c_str());
}

// Renames the open file over the target without letting go of it. ERROR_NOT_SUPPORTED and its
// like: the system does not offer renaming an open file.
DWORD RenameOpenFile(HANDLE file, const std::filesystem::path& target)
{
    const std::wstring name = LongPathForm(std::filesystem::absolute(target)).wstring();
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    if (SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) return ERROR_SUCCESS;
    return GetLastError();
}

bool CannotRenameOpenFiles(DWORD error)
{
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Someone holds the target for a moment, or holds it open for good.
bool TargetHeld(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

}  // namespace

struct TTemporaryFile::THold {};

TTemporaryFile::TTemporaryFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(TemporaryPathFor(target_))
{
    CheckReplaceable(target_);
    RemoveLeftovers(FolderOf(target_));
    // The temporary name is longer than its target's: in its \\?\ form where it reaches the
    // old limit of 260 characters, so a target that fits is never refused for it.
    const std::filesystem::path temporary = LongPathForm(temporary_);
    constexpr int attempts = 5;
    for (int attempt = 0; !stream_; ++attempt) {
        if (attempt == attempts) throw TargetBusyError(target_);
        const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            stream_ = std::make_unique<TFileStream>(reinterpret_cast<std::intptr_t>(file));
            named_ = true;
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) throw FileCreateError(target_, static_cast<int>(error));
        // A leftover is removed and the name taken; a file held open is another unpack's.
        if (!DeleteFileW(temporary.c_str())) {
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

void TTemporaryFile::Commit(const std::function<void()>& beforeReplacing)
{
    // The data reaches stable storage before the file takes the target's name.
    stream_->Flush();
    const HANDLE file = reinterpret_cast<HANDLE>(stream_->Handle());
    const ULONGLONG retryUntil = GetTickCount64() + replaceRetryFor;
    for (;;) {
        if (beforeReplacing) beforeReplacing();
        CheckReplaceable(target_);
        const DWORD error = RenameOpenFile(file, target_);
        if (error == ERROR_SUCCESS) break;
        if (CannotRenameOpenFiles(error)) {
            // An older system: let go of the file and move it by name (with write-through).
            stream_->Close();
            try {
                MoveFileOver(temporary_, target_);
            } catch (...) {
                RemoveFileQuietly(temporary_);
                stream_.reset();
                throw;
            }
            committed_ = true;
            return;
        }
        if (!TargetHeld(error) || GetTickCount64() >= retryUntil) throw FileCreateError(target_, static_cast<int>(error));
        Sleep(replaceRetryEvery);
    }
    committed_ = true;
    // The target is replaced: its new name goes to storage too (NTFS logs it with the file's
    // metadata), and nothing from here on is a failure of the unpack.
    FlushFileBuffers(file);
    try {
        stream_->Close();
    } catch (const EWriteError&) {
    }
}

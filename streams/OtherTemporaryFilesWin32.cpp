#include <windows.h>

#include "FileSystem.h"
#include "OtherTemporaryFiles.h"
#include "TemporaryName.h"
#include "base/SystemText.h"

namespace {

TExamined LeftAloneFor(DWORD error) { return {TExamined::Found::LeftAlone, SystemErrorText(static_cast<int>(error))}; }

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The file itself, never where a link leads, opened for no one else: that fails while anyone
// holds it (a live run's file is open without delete sharing, or shares it only with its own
// move).
HANDLE OpenForRemoval(const std::filesystem::path& longForm, DWORD extraFlags)
{
    return CreateFileW(longForm.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr);
}

}  // namespace

// A leftover is a file no one holds. What is removed is checked on the open handle, so a file
// swapped for a link or a folder in between is left alone, and nothing is ever deleted where a
// link leads.
TExamined ExamineTemporaryFile(const std::filesystem::path& path)
{
    const std::filesystem::path longForm = LongPathForm(path);
    const HANDLE file = OpenForRemoval(longForm, 0);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (IsGone(error)) return {TExamined::Found::Gone, {}};
        if (error == ERROR_SHARING_VIOLATION) return {TExamined::Found::Held, {}};
        return LeftAloneFor(error);
    }
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    const DWORD infoError = GetLastError();
    if (known && (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(file);
        return {TExamined::Found::LeftAlone, LeftAloneReason::NotAFile};
    }
    if (!known) {
        CloseHandle(file);
        return LeftAloneFor(infoError);
    }
    // Where the system opened what a link leads to all the same (Wine shows a Unix link as the
    // file it leads to), the file open is not the one of that name: left alone, and what the
    // link leads to is never touched.
    if (!IsOpenedAsNamed(reinterpret_cast<std::intptr_t>(file), path)) {
        CloseHandle(file);
        return {TExamined::Found::LeftAlone, LeftAloneReason::NotAFile};
    }
    if (DeleteWhenClosed(reinterpret_cast<std::intptr_t>(file))) {
        CloseHandle(file);
        return {TExamined::Found::Removed, {}};
    }
    // Windows XP: no disposition through the handle. The file is let go of and opened again to be
    // deleted as it closes; at worst a link put in its place in between is removed, never what
    // it leads to.
    CloseHandle(file);
    const HANDLE again = OpenForRemoval(longForm, FILE_FLAG_DELETE_ON_CLOSE);
    if (again == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (IsGone(error)) return {TExamined::Found::Gone, {}};
        if (error == ERROR_SHARING_VIOLATION) return {TExamined::Found::Held, {}};
        return LeftAloneFor(error);
    }
    CloseHandle(again);
    return {TExamined::Found::Removed, {}};
}

// Listed by the system itself, on the long form of the folder's path: a folder of any length is
// looked through, and the names come as the file system holds them.
TTemporaryFilesIn TemporaryFilesIn(const std::filesystem::path& folder)
{
    TTemporaryFilesIn found;
    WIN32_FIND_DATAW entry {};
    // The basic information level and large fetches are later than Windows XP: the standard ones.
    const HANDLE search = FindFirstFileExW(LongPathForm(folder / L"*").c_str(), FindExInfoStandard, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Nothing to list: the root of an empty drive has not even "." and "..".
        if (error != ERROR_FILE_NOT_FOUND) found.failure = SystemErrorText(static_cast<int>(error));
        return found;
    }
    do {
        if (IsTemporaryName(entry.cFileName)) found.paths.push_back(folder / entry.cFileName);
    } while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) found.failure = SystemErrorText(static_cast<int>(error));
    return found;
}

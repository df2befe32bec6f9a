#pragma once
// The kernel32 calls newer than Windows XP that the programs use, looked up when first asked
// for, so that the 32-bit programs load on XP SP3: each is null where the system has none,
// and the caller then takes its older way. The structures they take are declared here as the
// documentation gives them, since the headers hide them below Vista.

#include <windows.h>

namespace NewerWindowsCalls {

// SetFileInformationByHandle's information classes that the file layer uses.
enum FileInformationClass : int {
    FileRenameInformation = 3,       // RenameInformation
    FileDispositionInformation = 4,  // DispositionInformation
};

// A new name for an open file; FileName runs on past the structure.
struct RenameInformation {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    DWORD FileNameLength;  // in bytes
    WCHAR FileName[1];
};

struct DispositionInformation {
    BOOLEAN DeleteFile;
};

using SetFileInformationByHandleCall = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
using CancelSynchronousIoCall = BOOL(WINAPI*)(HANDLE);
using GetFinalPathNameByHandleCall = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// Vista and later; null before.
SetFileInformationByHandleCall SetFileInformationByHandle();
CancelSynchronousIoCall CancelSynchronousIo();
GetFinalPathNameByHandleCall GetFinalPathNameByHandle();

// For tests: while hidden, every call above answers null, as on Windows XP.
void HideForTesting(bool hidden);

}  // namespace NewerWindowsCalls

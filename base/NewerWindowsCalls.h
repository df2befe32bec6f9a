#pragma once
// Every Windows call the programs look up at run time instead of importing it, in one place with
// one seam for the tests. Windows refuses to start a program that imports a function its system
// lacks, and the oldest Windows each program runs on is Windows XP SP3 for the 32-bit programs
// and Windows XP x64 (Server 2003 x64) for the 64-bit ones. So:
// - Calls newer than those floors are looked up when first asked for: each is null where the
//   system has none, and the caller then takes its older way. HideForTesting makes them all
//   null, as on Windows XP, so that the tests take the older ways too.
// - ntdll's calls, which every Windows has but kernel32 gives no way to (setting an open file's
//   disposition, Windows XP's way of deleting a file through a handle of its own).
// - The calls of system DLLs that are not among Windows' known DLLs: Windows looks for those in
//   the program's own folder first, where a file of that name left beside the program (in
//   Downloads, say) would run. uxtheme is loaded from the system folder by full path; the common
//   controls (comctl32), which load uxtheme by name as they start, only after it, version 6
//   through the manifest; and comdlg32, a known DLL that stands on the common controls, with them.
// The structures the calls take are declared here as the documentation gives them, since the
// headers hide them below Vista. (winpthreads' GetTickCount64 is looked up apart, in compat/:
// it serves libraries that we link but do not build, and stands on nothing of ours.)

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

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

// Whether an open file is deleted once its last handle is closed; the same structure for
// kernel32 and ntdll.
struct DispositionInformation {
    BOOLEAN DeleteFile;
};

// ntdll's information class for the disposition (FILE_INFORMATION_CLASS), and the status block
// its calls fill in.
inline constexpr int NtFileDispositionInformation = 13;
struct IoStatusBlock {
    union {
        LONG Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
};

using SetFileInformationByHandleCall = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
using CancelSynchronousIoCall = BOOL(WINAPI*)(HANDLE);
using GetFinalPathNameByHandleCall = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using NtSetInformationFileCall = LONG(NTAPI*)(HANDLE, IoStatusBlock*, PVOID, ULONG, int);
using RtlNtStatusToDosErrorCall = ULONG(NTAPI*)(LONG);

// kernel32, Windows Vista and later; null before.
SetFileInformationByHandleCall SetFileInformationByHandle();
CancelSynchronousIoCall CancelSynchronousIo();
GetFinalPathNameByHandleCall GetFinalPathNameByHandle();
// kernel32, Windows 8, and Windows Vista and 7 with update KB2533623; null before.
SetDefaultDllDirectoriesCall SetDefaultDllDirectories();
// user32 (where the program has loaded it), Windows 10 version 1607 and later; null before.
GetDpiForWindowCall GetDpiForWindow();
AdjustWindowRectExForDpiCall AdjustWindowRectExForDpi();

// ntdll, every Windows: never hidden.
NtSetInformationFileCall NtSetInformationFile();
RtlNtStatusToDosErrorCall RtlNtStatusToDosError();

// The theme calls of uxtheme, from the system folder (Windows XP and later); null where it
// cannot be loaded (the program then draws without visual styles).
struct ThemeCalls {
    HANDLE(WINAPI* OpenThemeData)(HWND, LPCWSTR);
    HRESULT(WINAPI* CloseThemeData)(HANDLE);
    HRESULT(WINAPI* DrawThemeBackground)(HANDLE, HDC, int, int, const RECT*, const RECT*);
    BOOL(WINAPI* IsAppThemed)();
    BOOL(WINAPI* IsThemeActive)();
};
const ThemeCalls* Themes();

// The calls of the common controls, loaded after uxtheme (see above). Raises when they cannot be
// loaded: the window program does not run without them.
struct CommonControlsCalls {
    BOOL(WINAPI* InitCommonControlsEx)(const INITCOMMONCONTROLSEX*);
    BOOL(WINAPI* SetWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
    BOOL(WINAPI* RemoveWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR);
    LRESULT(WINAPI* DefSubclassProc)(HWND, UINT, WPARAM, LPARAM);
};
const CommonControlsCalls& CommonControls();

// The open dialog of comdlg32, loaded with the common controls, on which it stands (imported, it
// would bring them in before the program's first line). Raises as CommonControls does.
using GetOpenFileNameCall = BOOL(WINAPI*)(OPENFILENAMEW*);
GetOpenFileNameCall GetOpenFileName();

// From now on, DLLs that the process loads by name come from the system folder alone, never from
// the program's folder or the current one (where the system has SetDefaultDllDirectories; on an
// older one the programs load what they load by full path). Called first thing at start-up.
void LoadLibrariesFromTheSystemFolderOnly();

// For tests: while hidden, every call newer than Windows XP answers null, as on Windows XP.
void HideForTesting(bool hidden);

}  // namespace NewerWindowsCalls

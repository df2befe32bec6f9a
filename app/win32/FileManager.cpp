#include "FileManager.h"

#include <windows.h>

#include <array>
#include <string>

#include "app/FileManagerCommandLine.h"
#include "app/win32/Handles.h"

void StartFileManager(const std::filesystem::path& file)
{
    std::array<wchar_t, MAX_PATH> windowsDir{};
    const UINT length = GetWindowsDirectoryW(windowsDir.data(), static_cast<UINT>(windowsDir.size()));
    if (length == 0 || length >= windowsDir.size()) return;
    const std::wstring_view dir(windowsDir.data(), length);

    const std::wstring application = ExplorerPath(dir);
    std::wstring commandLine = FileManagerCommandLine(dir, file.wstring());  // CreateProcessW may write to it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return;
    // Not waited for: the handles are only closed.
    const UniqueKernelHandle processHandle(process.hProcess);
    const UniqueKernelHandle threadHandle(process.hThread);
}

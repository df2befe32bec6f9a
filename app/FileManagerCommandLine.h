#pragma once
// The command line that opens the file manager with a file selected.

#include <string>
#include <string_view>

// explorer.exe in the Windows folder, by its full path.
std::wstring ExplorerPath(std::wstring_view windowsDir);

// "<windowsDir>\explorer.exe /select,"<file>"": the file in quotation marks, so that blanks
// and commas in its path survive.
std::wstring FileManagerCommandLine(std::wstring_view windowsDir, std::wstring_view file);

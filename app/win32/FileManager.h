#pragma once
// Opening the file manager with one file selected.

#include <filesystem>

// Starts explorer.exe from the Windows folder with the file selected and returns at once,
// without waiting for it. A failure to start it is not reported.
void StartFileManager(const std::filesystem::path& file);

#pragma once
// The folder of the running executable, where the root image is written.

#include <filesystem>
#include <string>
#include <string_view>

// The folder part of an executable's full Windows path: no trailing separator, except at a
// drive's root. D:\Tools\unpack.exe gives D:\Tools, D:\unpack.exe gives D:\,
// \\server\share\unpack.exe gives \\server\share.
std::wstring ProgramDirFromModulePath(std::wstring_view modulePath);

// "root.img" in the given folder, with a single separator also at a drive's root.
std::filesystem::path RootImagePath(const std::filesystem::path& programDir);

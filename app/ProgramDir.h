#pragma once
// The folder of the running executable, where the root image is written.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The folder part of an executable's full Windows path: no trailing separator, except at a
// drive's root. D:\Tools\unpack.exe gives D:\Tools, D:\unpack.exe gives D:\,
// \\server\share\unpack.exe gives \\server\share.
std::wstring ProgramDirFromModulePath(std::wstring_view modulePath);

// The whole of a path from a call that fills a buffer and, like GetModuleFileNameW, cuts what
// does not fit: read(buffer, size) stores at most size characters and returns how many (0 on
// failure). The buffer grows until the path fits; empty when read fails.
std::wstring ReadWholePath(const std::function<std::size_t(wchar_t* buffer, std::size_t size)>& read);

// The root image (RootImageName) in the given folder, with a single separator also at a drive's root.
std::filesystem::path RootImagePath(const std::filesystem::path& programDir);

#pragma once
// The two file errors, with the file's full path and the system's description of the failure.

#include <filesystem>

#include "base/Exception.h"

// "Cannot open file "<full path>". <system text>"
EFOpenError FileOpenError(const std::filesystem::path& path, int systemError);
// "Cannot create file "<full path>". <system text>"
EFCreateError FileCreateError(const std::filesystem::path& path, int systemError);

#pragma once
// The two file errors, with the file's full path and the system's description of the failure.

#include <filesystem>

#include "base/Exception.h"

// "Cannot open file "<full path>". <system text>"
EFOpenError FileOpenError(const std::filesystem::path& path, int systemError);
// "Cannot create file "<full path>". <system text>"
EFCreateError FileCreateError(const std::filesystem::path& path, int systemError);

// The file-create error that says another unpack is writing the target. Nothing is gained by
// decoding before it is reported: the target may well be free on the next try.
class ETargetBusyError : public EFCreateError {
public:
    using EFCreateError::EFCreateError;
};
// "Cannot create file "<full path>". Another unpack is writing this file"
ETargetBusyError TargetBusyError(const std::filesystem::path& target);

// The file-create error that says the temporary file's name no longer names this run's file
// (removed or replaced by someone else), so it must not take the target's place.
EFCreateError TemporaryFileLostError(const std::filesystem::path& target, const std::filesystem::path& temporary);

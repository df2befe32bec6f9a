#include "FileErrors.h"

#include "base/SystemText.h"

namespace {

std::string Describe(const char* what, const std::filesystem::path& path, int systemError)
{
    return std::string(what) + " \"" + FullPathText(path) + "\". " + SystemErrorText(systemError);
}

}  // namespace

EFOpenError FileOpenError(const std::filesystem::path& path, int systemError)
{
    return EFOpenError(Describe("Cannot open file", path, systemError), systemError);
}

EFCreateError FileCreateError(const std::filesystem::path& path, int systemError)
{
    return EFCreateError(Describe("Cannot create file", path, systemError), systemError);
}

#pragma once
// The one check that keeps an unpack from destroying its own input: the image must not be
// the archive itself, however the two paths are spelled (another case, "..", a link, a hard
// link). Shared by the command line and the Windows program.

#include <filesystem>

#include "base/Exception.h"

// "Cannot create file "<image>". It is the archive "<archive>" itself"
class EImageIsArchive : public EFCreateError {
public:
    EImageIsArchive(const std::filesystem::path& archive, const std::filesystem::path& image);
};

// Raises EImageIsArchive when image names the same file as archive.
void RefuseArchiveAsImage(const std::filesystem::path& archive, const std::filesystem::path& image);

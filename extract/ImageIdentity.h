#pragma once
// The one check that keeps an unpack from destroying its own input: the image must not be
// the archive itself, however the two paths are spelled (another case, "..", a link, a hard
// link). Shared by the command line and the Windows program.

#include <filesystem>

#include "base/Exception.h"
#include "streams/FileStream.h"

// "Cannot create file "<image>". It is the archive "<archive>" itself"
class EImageIsArchive : public EFCreateError {
public:
    EImageIsArchive(const std::filesystem::path& archive, const std::filesystem::path& image);
};

// Raises EImageIsArchive when image names the same file as archive.
void RefuseArchiveAsImage(const std::filesystem::path& archive, const std::filesystem::path& image);

// The same for the archive once it is open: the file that was opened, whatever its path names
// by now, is not the image either (no swap of files between the check and the open slips by).
void RefuseArchiveAsImage(const TFileStream& archive, const std::filesystem::path& archivePath,
                          const std::filesystem::path& image);

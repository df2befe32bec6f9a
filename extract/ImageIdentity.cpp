#include "ImageIdentity.h"

#include "base/SystemText.h"
#include "streams/FileSystem.h"

EImageIsArchive::EImageIsArchive(const std::filesystem::path& archive, const std::filesystem::path& image)
    : EFCreateError("Cannot create file \"" + FullPathText(image) + "\". It is the archive \"" + FullPathText(archive) +
                        "\" itself",
                    0)
{
}

void RefuseArchiveAsImage(const std::filesystem::path& archive, const std::filesystem::path& image)
{
    if (IsSameFile(archive, image)) throw EImageIsArchive(archive, image);
}

void RefuseArchiveAsImage(const TFileStream& archive, const std::filesystem::path& archivePath,
                          const std::filesystem::path& image)
{
    if (IsOpenFile(archive.Handle(), image)) throw EImageIsArchive(archivePath, image);
}

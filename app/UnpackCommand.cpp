#include "UnpackCommand.h"

#include <cstdint>

#include "app/Texts.h"
#include "extract/PayloadExtraction.h"
#include "extract/ProgramDir.h"
#include "extract/RootArchive.h"

namespace {

// The caption goes first, so that the busy text is there before the button greys.
void EnterBusyState(UnpackView& view)
{
    view.SetUnpackCaption(Texts::UnpackBusyCaption);
    view.SetUnpackEnabled(false);
}

// The button is usable again before its caption changes back.
void LeaveBusyState(UnpackView& view)
{
    view.SetUnpackEnabled(true);
    view.SetUnpackCaption(Texts::UnpackCaption);
}

void ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& image)
{
    const std::int64_t size = ReadFileSize(archive);
    ExtractRootImage(archive, RootArchiveHeaderSize, size - RootArchiveHeaderSize, image);
}

}  // namespace

void RunUnpackCommand(UnpackView& view, const std::filesystem::path& programDir)
{
    const std::filesystem::path archive = view.ArchivePath();
    if (!IsRootArchive(archive)) {
        view.ShowMessage(Texts::FormatErrorText, Texts::FormatErrorCaption, MessageIcon::Error);
        return;
    }

    const std::filesystem::path image = RootImagePath(programDir);
    EnterBusyState(view);
    try {
        ExtractArchive(archive, image);
    } catch (...) {
        // The user can correct the path and try again: the button must not stay busy.
        LeaveBusyState(view);
        throw;
    }
    LeaveBusyState(view);

    view.ShowMessage(Texts::SuccessText, Texts::SuccessCaption, MessageIcon::Information);
    view.OpenFileManager(image);
}

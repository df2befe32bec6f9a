#include "UnpackCommand.h"

#include <cstdint>

#include "app/ProgramDir.h"
#include "app/Texts.h"
#include "extract/ArchiveTexts.h"
#include "extract/ImageIdentity.h"
#include "extract/PayloadExtraction.h"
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

}  // namespace

std::optional<TUnpackJob> BeginUnpack(UnpackView& view, const std::filesystem::path& programDir)
{
    const std::filesystem::path archive = view.ArchivePath();
    if (!IsRootArchive(archive)) {
        view.ShowMessage(ArchiveTexts::FormatErrorText, ArchiveTexts::FormatErrorCaption, MessageIcon::Error);
        return std::nullopt;
    }
    const std::filesystem::path image = RootImagePath(programDir);
    // Before the busy state: nothing about this unpack can start.
    RefuseArchiveAsImage(archive, image);

    EnterBusyState(view);
    return TUnpackJob{archive, image};
}

void RunUnpackJob(const TUnpackJob& job, TUnpackMonitor* monitor)
{
    ExtractRootImage(job.archive, job.image, monitor);
}

void FinishUnpack(UnpackView& view, const TUnpackJob& job, std::exception_ptr error)
{
    // The user can correct the path and try again: the button must not stay busy.
    LeaveBusyState(view);
    if (error) std::rethrow_exception(error);
    view.ShowMessage(Texts::SuccessText, Texts::SuccessCaption, MessageIcon::Information);
    view.OpenFileManager(job.image);
}

void FinishClosedUnpack(UnpackView& view, std::exception_ptr error)
{
    if (!error) view.ShowMessage(Texts::SuccessText, Texts::SuccessCaption, MessageIcon::Information);
}

void RunUnpackCommand(UnpackView& view, const std::filesystem::path& programDir)
{
    const std::optional<TUnpackJob> job = BeginUnpack(view, programDir);
    if (!job) return;
    std::exception_ptr error;
    try {
        RunUnpackJob(*job);
    } catch (...) {
        error = std::current_exception();
    }
    FinishUnpack(view, *job, error);
}

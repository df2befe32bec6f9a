#pragma once
// The Unpack command: what the Unpack button bbClear runs. It checks the archive's signature,
// puts the button into its busy state, extracts root.img into the program's folder, tells the
// user and opens the file manager on the image. It talks to the window only through
// UnpackView, so that it runs and is tested without a real window.
//
// The command comes in three steps, so that the extraction can run off the window's thread:
// BeginUnpack and FinishUnpack on the window's thread, RunUnpackJob on any thread in between.

#include <exception>
#include <filesystem>
#include <optional>

#include "extract/UnpackMonitor.h"

// How a message box looks: the error icon or the information icon, an OK button only.
enum class MessageIcon { Error, Information };

// The parts of the main window the command reads and changes.
class UnpackView {
public:
    virtual ~UnpackView() = default;

    // The whole text of the path edit eRootfs, as typed.
    virtual std::filesystem::path ArchivePath() = 0;
    // The Unpack button's caption (UTF-8) and enabled state.
    virtual void SetUnpackCaption(const char* caption) = 0;
    virtual void SetUnpackEnabled(bool enabled) = 0;
    // A modal box owned by the main window; returns when the user has closed it.
    virtual void ShowMessage(const char* text, const char* caption, MessageIcon icon) = 0;
    // Starts the file manager with the image selected and returns without waiting.
    virtual void OpenFileManager(const std::filesystem::path& image) = 0;
};

// One extraction the command has decided on: which archive goes into which image.
struct TUnpackJob {
    std::filesystem::path archive;
    std::filesystem::path image;
};

// The first step, on the window's thread. A file without the signature is refused with the
// format box (no job); an archive that is the image itself is refused with EImageIsArchive;
// otherwise the button is put into its busy state and the job is returned. Errors raised here
// come before the busy state.
std::optional<TUnpackJob> BeginUnpack(UnpackView& view, const std::filesystem::path& programDir);

// The second step, on any thread: the extraction of the archive's payload into the image,
// heard and perhaps stopped by the monitor (EUnpackCancelled).
void RunUnpackJob(const TUnpackJob& job, TUnpackMonitor* monitor = nullptr);

// The last step, on the window's thread, once the job has ended (error null when it
// succeeded): the button is restored, then the job's error is raised to the caller (which
// shows it), or the success box and the file manager follow.
void FinishUnpack(UnpackView& view, const TUnpackJob& job, std::exception_ptr error);

// The last step instead, when the window was closed while the job ran and the job was asked
// to stop: a job that stopped (or failed) has left the earlier image as it was and ends without
// a word; one that had replaced the image before the stop reached it has succeeded, and the
// success box says so (the file manager is not opened: the user is leaving).
void FinishClosedUnpack(UnpackView& view, std::exception_ptr error);

// The three steps in a row on the calling thread.
void RunUnpackCommand(UnpackView& view, const std::filesystem::path& programDir);

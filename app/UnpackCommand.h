#pragma once
// The Unpack command: what the Unpack button bbClear runs. It checks the archive's signature,
// puts the button into its busy state, extracts root.img into the program's folder, tells the
// user and opens the file manager on the image. It talks to the window only through
// UnpackView, so that it runs and is tested without a real window.

#include <filesystem>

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

// Runs the whole command once. A file without the signature is refused with the format box;
// every error is raised to the caller (which shows it), after the button has been restored
// when the error came after the busy state.
void RunUnpackCommand(UnpackView& view, const std::filesystem::path& programDir);

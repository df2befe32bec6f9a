#pragma once
// The temporary file in which the new content of a file is written beside it, and the rules
// that keep such files from colliding or piling up:
// - One short, fixed temporary name per target in its folder (".kxu-" + 8 hex digits drawn
//   from the target's name + ".tmp"): a second unpack into the same target meets the first
//   one's file and is refused, and a long output name is never refused for its temporary name.
// - The file is held while it is written (locked on POSIX; open without delete sharing on
//   Windows), so a live one is told from the leftover of a run that was killed outright;
//   creating a temporary file removes such leftovers in its folder.
// - On Linux, where the file system offers it, the file has no name until it is complete
//   (O_TMPFILE): a run killed while writing leaves nothing visible.
// - A file system that gives no locks (NFS without its lock service) is no reason to refuse:
//   the unpack goes on without the lock. On Linux a second unpack on the same machine is still
//   refused at once (the claim on the target is a name of its own); one on another machine
//   into the same folder is then not, and the first to finish replaces the target.
// - The replacement is durable: the new content reaches stable storage before it takes the
//   target's name, and the folder's entry after; the new file keeps the old one's permission
//   bits (and owner and group where the process may set them).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "FileStream.h"
#include "base/Exception.h"

class TTemporaryFile {
public:
    // Removes leftovers in the target's folder and creates the temporary file. Raises the
    // file-create error naming the target when the folder takes no file, when the target is
    // read-only, or when another unpack is writing the same target.
    explicit TTemporaryFile(std::filesystem::path target);
    // Removes the temporary file unless it was committed.
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    TFileStream& Stream() { return *stream_; }

    // Puts the complete file in the target's place in one step, once its data is on stable
    // storage; it stays held until then. beforeReplacing runs just before the step (also before
    // each retry of it) and may raise to abandon the replacement: the target then stays as it
    // was. Raises the write error when the data could not be stored, the file-create error
    // naming the target when the target cannot be replaced; either way the temporary file is
    // removed. Once the target is replaced, nothing raises.
    void Commit(const std::function<void()>& beforeReplacing = {});

private:
    struct THold;  // what keeps the file and its claim alive, per system

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // the file's name in the folder (while it has one)
    std::unique_ptr<TFileStream> stream_;
    std::unique_ptr<THold> hold_;
    bool named_ = false;
    bool committed_ = false;
};

// The temporary name for a target, in the target's folder.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);
// The folder a target lies in ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& target);
// Whether a file name has the form of a temporary name.
bool IsTemporaryName(const std::filesystem::path& name);
// The file-create error that says another unpack is writing the target. Nothing is gained by
// decoding before it is reported: the target may well be free on the next try.
class ETargetBusyError : public EFCreateError {
public:
    using EFCreateError::EFCreateError;
};
ETargetBusyError TargetBusyError(const std::filesystem::path& target);

#pragma once
// The temporary file in which the new content of a file is written beside it, and the rules
// that keep such files from colliding or piling up:
// - Each run writes a file of its own name (".kxu-" + 8 hex digits drawn from the target's name
//   + "-" + 8 hex digits of the run + ".tmp": 26 characters, so a long output name is never
//   refused for its temporary name). No run ever writes into or renames another run's file.
// - The file is held while it is written (locked on POSIX; open without delete sharing on
//   Windows), so a live one is told from the leftover of a run that was killed outright.
//   Creating a temporary file first looks at the others in its folder: a leftover is removed;
//   a live one of the same target means that another unpack is writing it (refused at once);
//   one that cannot be removed or cannot be told from a live one is left alone and named in
//   LeftAlone(), with the reason.
// - On Linux, where the file system offers it, the file has no name until it is complete
//   (O_TMPFILE): a run killed while writing leaves nothing visible. The claim on the target is
//   then a name of its own on this machine (an abstract socket address).
// - A file system that gives no locks (NFS without its lock service) is no reason to refuse:
//   the unpack goes on without the lock, and leaves every other temporary file alone, since
//   one of another machine's live unpack cannot be told from a leftover. On Linux a second
//   unpack on the same machine is still refused at once; one on another machine into the same
//   folder is then not, and each replaces the target with its own whole image, the last one
//   to finish winning.
// - The file is readable by its owner alone while it is written; just before it replaces the
//   target it takes the old file's permission bits (and owner and group where the process may
//   set them), or, for a new target, those of a new file.
// - The replacement is durable: the new content reaches stable storage before it takes the
//   target's name, and the folder's entry after.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileStream.h"
#include "base/Exception.h"

// Another run's temporary file that was neither removed nor taken for a live one of the same
// target, and why.
struct TLeftAlone {
    std::filesystem::path path;
    std::string reason;
};

class TTemporaryFile {
public:
    // Looks at the other temporary files in the target's folder and creates this run's. Raises
    // the file-create error naming the target when the folder takes no file, when the target
    // is read-only, or when another unpack is writing the same target.
    explicit TTemporaryFile(std::filesystem::path target);
    // Removes the temporary file unless it was committed.
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    TFileStream& Stream() { return *stream_; }
    const TFileStream& Stream() const { return *stream_; }

    // Other runs' temporary files in the folder that were left as they were.
    const std::vector<TLeftAlone>& LeftAlone() const { return leftAlone_; }

    // Puts the complete file in the target's place in one step, once its data is on stable
    // storage; it stays held until then. beforeReplacing runs just before the step (also before
    // each retry of it) and may raise to abandon the replacement: the target then stays as it
    // was. Raises the write error when the data could not be stored, the file-create error
    // naming the target when the target cannot be replaced; either way the temporary file is
    // removed. Once the target is replaced, nothing raises.
    void Commit(const std::function<void()>& beforeReplacing = {});

private:
    struct THold;  // what keeps the file and its claim alive, per system
#ifdef _WIN32
    void LetGoForMove();  // closes the stream, the file kept by a second handle
#endif

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // the file's name in the folder (while it has one)
    std::unique_ptr<TFileStream> stream_;
    std::unique_ptr<THold> hold_;
    std::vector<TLeftAlone> leftAlone_;
    bool named_ = false;
    bool committed_ = false;
};

// The temporary name of one run for a target, in the target's folder.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target, std::uint32_t run);
// The part of the temporary names that the target's name gives: ".kxu-" and 8 hex digits.
std::string TargetKeyFor(const std::filesystem::path& target);
// A new run's number, different for each call and each process (a collision costs only
// another try).
std::uint32_t NewRunNumber();
// The folder a target lies in ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& target);
// Whether a file name has the form of a temporary name (also the form of older versions,
// ".kxu-" + 8 hex digits + ".tmp", whose leftovers are removed alike).
bool IsTemporaryName(const std::filesystem::path& name);
// Whether a temporary name is one of the target's.
bool IsTemporaryNameFor(const std::filesystem::path& name, const std::filesystem::path& target);

// The reasons given for a file left alone.
namespace LeftAloneReason {
inline constexpr char WithoutLocks[] =
    "the file system gives no locks, so it cannot be told from the file of an unpack still running";
inline constexpr char NotAFile[] = "not a regular file";
}  // namespace LeftAloneReason

// The file-create error that says another unpack is writing the target. Nothing is gained by
// decoding before it is reported: the target may well be free on the next try.
class ETargetBusyError : public EFCreateError {
public:
    using EFCreateError::EFCreateError;
};
ETargetBusyError TargetBusyError(const std::filesystem::path& target);
// The file-create error that says the temporary file's name no longer names this run's file
// (removed or replaced by someone else), so it must not take the target's place.
EFCreateError TemporaryFileLostError(const std::filesystem::path& target, const std::filesystem::path& temporary);

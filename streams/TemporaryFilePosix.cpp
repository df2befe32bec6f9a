#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "FileErrors.h"
#include "FileSystem.h"
#include "PosixFile.h"
#include "PosixFileAccess.h"
#include "TemporaryFile.h"
#include "TemporaryName.h"

namespace {

// The file that replaces another is its owner's alone while it is written (the old file may be
// private); a new target's is made as any new file, given what the folder gives one (the umask,
// or the folder's default ACL).
constexpr mode_t privateMode = 0600;
constexpr mode_t newFileMode = 0666;

// The folder's entry for the new name reaches stable storage. A file system that cannot sync
// a folder (some network and FUSE ones refuse) is no error: the image itself is stored, and
// the replacement has happened.
void FlushFolder(const std::filesystem::path& folder)
{
    TDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0) (void)::fsync(directory.Get());
}

#ifdef __linux__
// The unnamed file, or -1 where the file system or the system does not offer one (the file is
// given its name through /proc/self/fd, so that must be there too).
int OpenUnnamed(const std::filesystem::path& folder, mode_t mode, int& error)
{
    error = 0;
    if (::access("/proc/self/fd", X_OK) != 0) return -1;
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    // Unsupported here: the named file is made instead. Anything else is the folder's trouble.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) error = errno;
    return -1;
}
#endif

// Tries for a name of this run's own a few times: each try is lost only to a collision of run
// numbers, or to another run that took the new file for a leftover before it was locked.
constexpr int nameAttempts = 8;

}  // namespace

struct TTemporaryFile::THold {
    TDescriptor keep;  // a second descriptor of the file: keeps the lock and the file after Close
    std::optional<TFileAccess> replaced;  // the access of the file there was at the target, if any
};

TTemporaryFile::TTemporaryFile(std::filesystem::path target)
    : target_(std::move(target)), claim_(target_), hold_(std::make_unique<THold>())
{
    const std::filesystem::path folder = FolderOf(target_);
    CheckReplaceable(target_);
    hold_->replaced = AccessOf(target_);
    const mode_t mode = hold_->replaced ? privateMode : newFileMode;
    others_ = RemoveLeftovers(target_);
    TDescriptor file;
#ifdef __linux__
    int error = 0;
    file.Reset(OpenUnnamed(folder, mode, error));
    if (error != 0) throw FileCreateError(target_, error);
    if (file.Get() >= 0 && TakeLock(file.Get()) == Lock::Failed) throw FileCreateError(target_, errno);
#endif
    for (int attempt = 0; file.Get() < 0; ++attempt) {
        if (attempt == nameAttempts) throw FileCreateError(target_, EEXIST);
        const std::filesystem::path candidate = TemporaryPathFor(target_, NewRunNumber());
        TDescriptor created(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (created.Get() < 0) {
            if (errno == EEXIST) continue;
            throw FileCreateError(target_, errno);
        }
        const Lock lock = TakeLock(created.Get());
        if (lock == Lock::Failed) {
            const int failure = errno;
            ::unlink(candidate.c_str());  // ours, and never to be left behind
            throw FileCreateError(target_, failure);
        }
        if (lock == Lock::Held || !NamesOpenFile(candidate, created.Get())) continue;  // taken for a leftover
        temporary_ = candidate;
        file.Reset(created.Release());
        named_ = true;
    }
    // A copy that the program's children never inherit: one outliving the run would keep the lock.
    hold_->keep.Reset(::fcntl(file.Get(), F_DUPFD_CLOEXEC, 0));
    if (hold_->keep.Get() < 0) {
        const int error = errno;
        if (named_) ::unlink(temporary_.c_str());
        throw FileCreateError(target_, error);
    }
    stream_ = std::make_unique<TFileStream>(file.Release());
}

TTemporaryFile::~TTemporaryFile()
{
    stream_.reset();
    // Removed while still locked, so no other run can take the name for a leftover meanwhile;
    // and only while the name is still this run's file.
    if (!committed_ && named_ && NamesOpenFile(temporary_, hold_->keep.Get())) ::unlink(temporary_.c_str());
}

void TTemporaryFile::Commit(const std::function<void()>& beforeReplacing)
{
    // What is at the target now must still be one to replace (nothing of another user's planted
    // meanwhile in a shared folder) before the file takes its access.
    CheckReplaceable(target_);
    // The access of the file it replaces as it is now, or, should that have gone meanwhile, as
    // it was when the run began; a new target's file keeps what it was made with.
    std::optional<TFileAccess> access = AccessOf(target_);
    if (!access) access = hold_->replaced;
    if (access) GiveAccess(static_cast<int>(stream_->Handle()), *access);
    // The data reaches stable storage before the file takes the target's name: after a crash
    // the target is either the old file or the whole new one, never an empty or a zeroed one.
    stream_->Flush();
    stream_->Close();  // reports what could not be stored; the second descriptor keeps the lock
    const std::string self = "/proc/self/fd/" + std::to_string(hold_->keep.Get());
    for (int attempt = 0; !named_; ++attempt) {
        // Given a name of its own only now.
        if (attempt == nameAttempts) throw FileCreateError(target_, EEXIST);
        const std::filesystem::path candidate = TemporaryPathFor(target_, NewRunNumber());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = candidate;
            named_ = true;
        } else if (errno != EEXIST) {
            throw FileCreateError(target_, errno);
        }
    }
    if (beforeReplacing) beforeReplacing();
    // No run removes another's live file, but on a file system without locks an older version
    // may, and so may a person: only this run's own file takes the target's place.
    if (!NamesOpenFile(temporary_, hold_->keep.Get())) throw TemporaryFileLostError(target_, temporary_);
    MoveFileOver(temporary_, target_);
    committed_ = true;
    FlushFolder(FolderOf(target_));
}

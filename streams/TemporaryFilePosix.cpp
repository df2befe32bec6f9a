#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileErrors.h"
#include "FileSystem.h"
#include "PosixFile.h"
#include "TemporaryFile.h"
#include "TemporaryName.h"

namespace {

// Readable and writable by the owner alone while it is written: the image may be private, and
// the old file's mode is given to the new one only just before it takes the target's place.
constexpr mode_t writingMode = 0600;
// What a new file gets, less the umask.
constexpr mode_t newFileMode = 0666;

mode_t CurrentUmask()
{
#ifdef __linux__
    // Read where the system shows it: setting the mask to read it back would change it for a
    // moment for every thread.
    TDescriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char text[4096];
    const ssize_t got = status.Get() < 0 ? -1 : ::read(status.Get(), text, sizeof text - 1);
    if (got > 0) {
        text[got] = '\0';
        if (const char* field = std::strstr(text, "\nUmask:")) return static_cast<mode_t>(std::strtoul(field + 7, nullptr, 8));
    }
#endif
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Just before the new file takes the target's place, it takes the old one's permission bits,
// and its owner and group where this process may set them: an image that was readable only by
// its owner stays so. A new target gets what a new file gets: 0666 less the umask.
void GiveTargetsMode(const std::filesystem::path& target, int fd)
{
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        if (::fchmod(fd, newFileMode & ~CurrentUmask()) != 0) {
            // A file system without modes (FAT, some network ones): it gives files what it gives.
        }
        return;
    }
    struct stat own {};
    if (::fstat(fd, &own) == 0 && (own.st_uid != old.st_uid || own.st_gid != old.st_gid)) {
        // The owner only root may give; the group an owner may give to a group of its own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither may be given: the new file stays ours, which is no reason to refuse it.
        }
    }
    // After the owner: a change of owner clears set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        // As above: a file system without modes.
    }
}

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
int OpenUnnamed(const std::filesystem::path& folder, int& error)
{
    error = 0;
    if (::access("/proc/self/fd", X_OK) != 0) return -1;
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, writingMode);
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
};

TTemporaryFile::TTemporaryFile(std::filesystem::path target)
    : target_(std::move(target)), claim_(target_), hold_(std::make_unique<THold>())
{
    const std::filesystem::path folder = FolderOf(target_);
    CheckReplaceable(target_);
    others_ = RemoveLeftovers(target_);
    TDescriptor file;
#ifdef __linux__
    int error = 0;
    file.Reset(OpenUnnamed(folder, error));
    if (error != 0) throw FileCreateError(target_, error);
    if (file.Get() >= 0 && TakeLock(file.Get()) == Lock::Failed) throw FileCreateError(target_, errno);
#endif
    for (int attempt = 0; file.Get() < 0; ++attempt) {
        if (attempt == nameAttempts) throw FileCreateError(target_, EEXIST);
        const std::filesystem::path candidate = TemporaryPathFor(target_, NewRunNumber());
        TDescriptor created(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, writingMode));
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
    GiveTargetsMode(target_, static_cast<int>(stream_->Handle()));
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

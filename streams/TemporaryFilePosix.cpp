#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include "FileErrors.h"
#include "FileSystem.h"
#include "TemporaryFile.h"
#include "base/Exception.h"

namespace {

// A file descriptor that is closed with its owner.
class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : fd_(fd) {}
    ~TDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

enum class Lock {
    Taken,        // ours now
    Held,         // someone else holds it: a running unpack
    Unavailable,  // the file system gives no locks (NFS without its lock service, some FUSE mounts)
    Failed,       // another failure; errno says which
};

// The exclusive lock that marks a temporary file as being written. A file system that cannot
// give one is no reason to refuse an unpack: the refusal of a second unpack is then best effort.
Lock TakeLock(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    if (errno == EWOULDBLOCK) return Lock::Held;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return Lock::Unavailable;
    return Lock::Failed;
}

// Whether the path still names the file open as fd.
bool NamesOpenFile(const std::filesystem::path& path, int fd)
{
    struct stat named {};
    struct stat open {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Removes a temporary file that no running unpack holds: a leftover of a run that was killed.
// The lock is taken before the name is removed, so a file that its creator has not yet
// locked is left to its creator (who then finds it lost its lock race and starts anew).
// Where the file system gives no locks, a live file cannot be told from a leftover: only a
// file of our own target's name is taken for a leftover then (claimedByUs: on Linux no other
// unpack on this machine can be writing it), never another target's.
bool RemoveIfLeftover(const std::filesystem::path& path, bool claimedByUs)
{
    // Open for writing where we may: NFS gives an exclusive lock only on a file open for writing.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    TDescriptor file(::open(path.c_str(), O_RDWR | flags));
    if (file.Get() < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) file.Reset(::open(path.c_str(), O_RDONLY | flags));
    if (file.Get() < 0) return errno == ENOENT;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const Lock lock = TakeLock(file.Get());
    const bool leftover = lock == Lock::Taken || (lock == Lock::Unavailable && claimedByUs);
    if (!leftover || !NamesOpenFile(path, file.Get())) return false;
    return ::unlink(path.c_str()) == 0;
}

void RemoveLeftovers(const std::filesystem::path& folder, const std::filesystem::path& ownTemporary, bool claimed)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (IsTemporaryName(entry->path().filename()))
            RemoveIfLeftover(entry->path(), claimed && entry->path().filename() == ownTemporary.filename());
}

// The new file takes the old one's permission bits, and its owner and group where this
// process may set them: an image that was readable only by its owner stays so.
void KeepModeOf(const std::filesystem::path& target, int fd)
{
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;  // a new image: 0666 less the umask
    struct stat own {};
    if (::fstat(fd, &own) == 0 && (own.st_uid != old.st_uid || own.st_gid != old.st_gid)) {
        // The owner only root may give; the group an owner may give to a group of its own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither may be given: the new file stays ours, which is no reason to refuse it.
        }
    }
    // After the owner: a change of owner clears set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        // A file system without modes (FAT, some network ones): it gives files what it gives.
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
// A file without a name cannot be met by a second unpack, so the claim on the target is a
// name of its own: an abstract socket address (no file, gone with the process), made of the
// folder's identity and the temporary name.
int ClaimTarget(const std::filesystem::path& folder, const std::filesystem::path& temporaryName)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return -1;
    TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0) return -1;
    const std::string name = "kestrix-unpack/" + std::to_string(info.st_dev) + "/" + std::to_string(info.st_ino) + "/" +
                             temporaryName.native();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof address.sun_path) return -1;
    name.copy(address.sun_path + 1, name.size());  // sun_path[0] == 0: the abstract namespace
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return -1;
    return socket.Release();
}

// The unnamed file, or -1 where the file system or the system does not offer one (the file is
// given its name through /proc/self/fd, so that must be there too).
int OpenUnnamed(const std::filesystem::path& folder, int& error)
{
    error = 0;
    if (::access("/proc/self/fd", X_OK) != 0) return -1;
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Unsupported here: the named file is made instead. Anything else is the folder's trouble.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) error = errno;
    return -1;
}
#endif

}  // namespace

struct TTemporaryFile::THold {
    TDescriptor claim;  // the target's claim on this machine (Linux)
    TDescriptor keep;   // a second descriptor of the file: keeps the lock and the file after Close
};

TTemporaryFile::TTemporaryFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(TemporaryPathFor(target_)), hold_(std::make_unique<THold>())
{
    const std::filesystem::path folder = FolderOf(target_);
    CheckReplaceable(target_);
    TDescriptor file;
#ifdef __linux__
    // Claimed first: leftovers of our own name are then known to be no live unpack's.
    hold_->claim.Reset(ClaimTarget(folder, temporary_.filename()));
    if (hold_->claim.Get() < 0 && errno == EADDRINUSE) throw TargetBusyError(target_);
    const bool claimed = hold_->claim.Get() >= 0;
    RemoveLeftovers(folder, temporary_, claimed);
    int error = 0;
    file.Reset(OpenUnnamed(folder, error));
    if (error != 0) throw FileCreateError(target_, error);
    if (file.Get() >= 0 && TakeLock(file.Get()) == Lock::Failed) throw FileCreateError(target_, errno);
#else
    const bool claimed = false;
    RemoveLeftovers(folder, temporary_, claimed);
#endif
    constexpr int attempts = 5;  // each lost only to another run removing what it took for a leftover
    for (int attempt = 0; file.Get() < 0; ++attempt) {
        if (attempt == attempts) throw TargetBusyError(target_);
        TDescriptor created(::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (created.Get() < 0) {
            if (errno != EEXIST) throw FileCreateError(target_, errno);
            if (!RemoveIfLeftover(temporary_, claimed)) throw TargetBusyError(target_);
            continue;
        }
        const Lock lock = TakeLock(created.Get());
        // Lost the name to another run (it took our new file for a leftover): start anew.
        if (lock == Lock::Held || !NamesOpenFile(temporary_, created.Get())) continue;
        if (lock == Lock::Failed) {
            const int failure = errno;
            ::unlink(temporary_.c_str());  // ours, and never to be left behind
            throw FileCreateError(target_, failure);
        }
        file.Reset(created.Release());
        named_ = true;
    }
    hold_->keep.Reset(::dup(file.Get()));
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
    // Removed while still locked, so no other run can take the name for a leftover meanwhile.
    if (!committed_ && named_) ::unlink(temporary_.c_str());
}

void TTemporaryFile::Commit(const std::function<void()>& beforeReplacing)
{
    KeepModeOf(target_, static_cast<int>(stream_->Handle()));
    // The data reaches stable storage before the file takes the target's name: after a crash
    // the target is either the old file or the whole new one, never an empty or a zeroed one.
    stream_->Flush();
    stream_->Close();  // reports what could not be stored; the second descriptor keeps the lock
    if (!named_) {
        // Given a name only now. Someone else's file by that name is a leftover (the claim is
        // ours), unless it is locked: then another unpack is finishing the same target.
        const std::string self = "/proc/self/fd/" + std::to_string(hold_->keep.Get());
        int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == EEXIST) {
            if (!RemoveIfLeftover(temporary_, true)) throw TargetBusyError(target_);
            linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked != 0) throw FileCreateError(target_, errno);
        named_ = true;
    }
    if (beforeReplacing) beforeReplacing();
    MoveFileOver(temporary_, target_);
    committed_ = true;
    FlushFolder(FolderOf(target_));
}

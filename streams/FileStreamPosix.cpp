#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileErrors.h"
#include "FileStream.h"
#include "base/Exception.h"

// POSIX has no share modes: the sharing rule is the Windows build's alone.

namespace {

int OpenFlags(FileMode mode)
{
    switch (mode) {
    case FileMode::OpenReadShareRead: return O_RDONLY;
    case FileMode::Create: return O_RDWR | O_CREAT | O_TRUNC;
    case FileMode::CreateNew: return O_RDWR | O_CREAT | O_EXCL;
    case FileMode::OpenWrite: return O_WRONLY;
    }
    return O_RDONLY;
}

// Modes that write: their failures are the file-create error.
bool IsCreateMode(FileMode mode)
{
    return mode == FileMode::Create || mode == FileMode::CreateNew || mode == FileMode::OpenWrite;
}

}  // namespace

TFileStream::TFileStream(const std::filesystem::path& path, FileMode mode)
{
    const int fd = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : 0;
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = EISDIR;  // a directory opens here, but it is no file to read
    }
    if (error != 0) {
        if (IsCreateMode(mode)) throw FileCreateError(path, error);
        throw FileOpenError(path, error);
    }
    handle_ = fd;
    writing_ = mode != FileMode::OpenReadShareRead;
}

TFileStream::~TFileStream()
{
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool TFileStream::IsOpen() const { return handle_ >= 0; }

void TFileStream::Close()
{
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    if (fd >= 0 && ::close(fd) != 0) throw EWriteError(errno);
}

void TFileStream::Flush()
{
    if (const int error = FlushToStorage()) throw EWriteError(error);
}

int TFileStream::FlushToStorage() noexcept
{
    // Only files and disks keep what is written; a pipe, a FIFO, a terminal has nothing to store.
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))) return 0;
    if (::fsync(static_cast<int>(handle_)) == 0) return 0;
    // A file that offers no syncing (EINVAL, EROFS) is stored as it is; anything else is a loss.
    return errno == EINVAL || errno == EROFS ? 0 : errno;
}

void TFileStream::RaiseFailure(int systemError) const
{
    if (!writing_) throw EReadError(systemError);
    // The one position a written file is moved to that the system refuses (EINVAL) lies past
    // the largest file its file system holds (4 GiB on FAT, 16 GiB on ext2 with 1 KiB blocks):
    // the file is too large.
    throw EWriteError(systemError == EINVAL ? EFBIG : systemError);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        const ssize_t got = ::read(static_cast<int>(handle_), bytes + total, count - total);
        if (got < 0 && errno == EINTR) {
            Interrupted();
            continue;
        }
        if (got < 0) throw EReadError(errno);  // with the system's reason: a bad sector, a lost network file
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        const ssize_t put = ::write(static_cast<int>(handle_), bytes + total, count - total);
        if (put < 0 && errno == EINTR) {
            Interrupted();
            continue;
        }
        if (put < 0) throw EWriteError(errno);  // with the system's reason: a full disk, a file too large
        if (put == 0) break;
        total += static_cast<std::size_t>(put);
        // A pipe takes part of a write only when a signal interrupts it: the rest may wait long.
        if (total < count) Interrupted();
    }
    return total;
}

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
    if (position < 0) RaiseFailure(errno);
    return position;
}

std::int64_t TFileStream::Size()
{
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) RaiseFailure(errno);
    return info.st_size;
}

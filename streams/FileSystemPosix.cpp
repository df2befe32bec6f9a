#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "FileErrors.h"
#include "FileSystem.h"

std::filesystem::path LongPathForm(const std::filesystem::path& path) { return path; }

void CheckReplaceable(const std::filesystem::path& to)
{
    // rename() ignores the target's own permissions; a file that nobody may write stands for
    // a read-only file here, as it does on Windows, and is not replaced.
    struct stat info {};
    if (::stat(to.c_str(), &info) != 0) return;
    if (S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0) throw FileCreateError(to, EACCES);
    if (S_ISDIR(info.st_mode)) throw FileCreateError(to, EISDIR);  // a folder is never replaced by a file
}

void MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    CheckReplaceable(to);
    if (std::rename(from.c_str(), to.c_str()) != 0) throw FileCreateError(to, errno);
}

void RemoveFileQuietly(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

std::uint64_t ProcessNumber() noexcept { return static_cast<std::uint64_t>(::getpid()); }

namespace {

// One file: the same device and file number.
bool SameIdentity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool IsSameFile(const std::filesystem::path& first, const std::filesystem::path& second) noexcept
{
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && SameIdentity(a, b);
}

bool IsOpenFile(std::intptr_t handle, const std::filesystem::path& path) noexcept
{
    struct stat open {};
    struct stat named {};
    return ::fstat(static_cast<int>(handle), &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           SameIdentity(open, named);
}

std::filesystem::path::string_type NameAsCompared(const std::filesystem::path::string_type& name) { return name; }

bool IsSameOpenFile(std::intptr_t first, std::intptr_t second) noexcept
{
    struct stat a {};
    struct stat b {};
    return ::fstat(static_cast<int>(first), &a) == 0 && ::fstat(static_cast<int>(second), &b) == 0 &&
           SameIdentity(a, b);
}

FileKind KindOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return FileKind::Missing;
    if (S_ISREG(info.st_mode)) return FileKind::Regular;
    if (S_ISDIR(info.st_mode)) return FileKind::Directory;
    return FileKind::Special;
}

#include "PosixFileAccess.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr char aclAttribute[] = "system.posix_acl_access";

// The access ACL of the file at path (a link not followed); empty where there is none.
std::string AclOf(const std::filesystem::path& path)
{
    for (int attempt = 0; attempt < 4; ++attempt) {  // it may grow between the two calls
        const ssize_t size = ::lgetxattr(path.c_str(), aclAttribute, nullptr, 0);
        if (size <= 0) return {};
        std::string acl(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::lgetxattr(path.c_str(), aclAttribute, acl.data(), acl.size());
        if (got >= 0) return acl.substr(0, static_cast<std::size_t>(got));
        if (errno != ERANGE) return {};
    }
    return {};
}

}  // namespace

std::optional<TFileAccess> AccessOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return TFileAccess{info.st_mode & 07777, info.st_uid, info.st_gid, AclOf(path)};
}

void GiveAccess(int fd, const TFileAccess& access)
{
    struct stat own {};
    if (::fstat(fd, &own) == 0 && (own.st_uid != access.owner || own.st_gid != access.group)) {
        // The owner only root may give; the group an owner may give to a group of its own.
        if (::fchown(fd, access.owner, access.group) != 0 && ::fchown(fd, static_cast<uid_t>(-1), access.group) != 0) {
            // Neither may be given: the new file stays ours.
        }
    }
    const int acl = access.acl.empty() ? ::fremovexattr(fd, aclAttribute)
                                       : ::fsetxattr(fd, aclAttribute, access.acl.data(), access.acl.size(), 0);
    if (acl != 0) {
        // ENODATA: it has none either; ENOTSUP: a file system without ACLs.
    }
    // Last: a change of owner clears the set-id bits, and the mode agrees with the ACL's
    // entries for owner, group (its mask) and others.
    if (::fchmod(fd, access.mode) != 0) {
        // A file system without modes (FAT, some network ones): it gives files what it gives.
    }
}

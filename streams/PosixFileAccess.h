#pragma once
// Who may do what with a file on POSIX: its permission bits, owner, group and access ACL (the
// system.posix_acl_access attribute, where the file system keeps ACLs). Read from the file that
// a new one replaces, and given to the new one, so that the replaced file is readable by just
// those who could read the old one.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

struct TFileAccess {
    mode_t mode;      // the permission bits with the set-id and sticky bits
    uid_t owner;
    gid_t group;
    std::string acl;  // the access ACL as the system keeps it; empty where the file has none
};

// The access of the file that path names, a link not followed; none for anything but a file.
std::optional<TFileAccess> AccessOf(const std::filesystem::path& path);

// Gives the open file the access: the owner and group where this process may set them, the ACL
// (or takes away the one the file has, which its folder's default ACL gave it), then the mode.
// What a file system without owners, modes or ACLs refuses is left as that file system has it,
// which is no reason to refuse the file.
void GiveAccess(int fd, const TFileAccess& access);

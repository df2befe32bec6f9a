#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <utility>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include "FileErrors.h"
#include "TargetClaim.h"
#include "TemporaryName.h"

struct TTargetClaim::THeld {
    int socket = -1;
    ~THeld()
    {
        if (socket >= 0) ::close(socket);
    }
};

namespace {

#ifdef __linux__
// The abstract socket address of a target's claim (no file, gone with the process that bound
// it): the folder's device and file number, and the target's key. False when the folder cannot
// be examined (the claim is then not taken; the folder's trouble shows when the file is made).
bool ClaimAddress(const std::filesystem::path& target, sockaddr_un& address, socklen_t& length)
{
    struct stat folder {};
    if (::stat(FolderOf(target).c_str(), &folder) != 0) return false;
    const std::string name = "kestrix-unpack/" + std::to_string(folder.st_dev) + "/" + std::to_string(folder.st_ino) +
                             "/" + TargetKeyFor(target);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof address.sun_path) return false;
    name.copy(address.sun_path + 1, name.size());  // sun_path[0] == 0: the abstract namespace
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}
#endif

}  // namespace

TTargetClaim::TTargetClaim(const std::filesystem::path& target) : held_(std::make_unique<THeld>())
{
#ifdef __linux__
    sockaddr_un address {};
    socklen_t length = 0;
    if (!ClaimAddress(target, address, length)) return;
    held_->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (held_->socket < 0) return;
    if (::bind(held_->socket, reinterpret_cast<const sockaddr*>(&address), length) == 0) return;
    const int error = errno;
    ::close(std::exchange(held_->socket, -1));
    if (error == EADDRINUSE) throw TargetBusyError(target);
#else
    (void)target;
#endif
}

TTargetClaim::~TTargetClaim() = default;

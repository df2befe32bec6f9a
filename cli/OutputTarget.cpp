#include "OutputTarget.h"

#include <system_error>

#include "ConsoleText.h"
#include "extract/RootArchive.h"
#include "streams/FileErrors.h"
#include "streams/FileSystem.h"

namespace {

#ifndef _WIN32
constexpr int mostLinks = 40;  // as the system's own limit on link chains
#endif

bool EndsWithSeparator(const std::filesystem::path::string_type& text)
{
    if (text.empty()) return false;
#ifdef _WIN32
    if (text.back() == '\\') return true;
#endif
    return text.back() == '/';
}

struct TFollowed {
    std::filesystem::path path;
    int descriptor = -1;  // the open descriptor the chain names, if it names one
};

// The file that a chain of links ends in; a link to nothing gives the name the file will have
// (on Windows it is refused: see FinalPathOf). A chain that passes through the name of an open
// descriptor ends there: what the descriptor is open on (a pipe, a file opened for appending)
// is no file to be replaced by name.
TFollowed FollowLinks(const std::filesystem::path& output)
{
#ifdef _WIN32
    // Windows has no names of open descriptors, and the system itself follows the links.
    return {FinalPathOf(output)};
#else
    std::filesystem::path path = output;
    for (int link = 0; link <= mostLinks; ++link) {
        if (const auto descriptor = DescriptorNamedBy(path)) return {path, *descriptor};
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) return {path};
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return {path};
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    throw FileCreateError(output, ELOOP);
#endif
}

}  // namespace

TOutputTarget ResolveOutput(const std::filesystem::path& output)
{
    if (output.native().size() == 1 && output.native()[0] == '-') return {TOutputTarget::Kind::StandardOutput, {}};
    std::filesystem::path path = output;
    if (EndsWithSeparator(output.native()) || KindOf(path) == FileKind::Directory) path /= RootImageName;
    const TFollowed followed = FollowLinks(path);
    if (followed.descriptor >= 0) return {TOutputTarget::Kind::Descriptor, followed.path, followed.descriptor};
    if (KindOf(followed.path) == FileKind::Special) return {TOutputTarget::Kind::InPlace, followed.path};
    return {TOutputTarget::Kind::Replaced, followed.path};
}

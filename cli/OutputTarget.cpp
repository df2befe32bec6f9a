#include "OutputTarget.h"

#include <system_error>

#include "extract/RootArchive.h"
#include "streams/FileSystem.h"

namespace {

bool EndsWithSeparator(const std::string& text)
{
    if (text.empty()) return false;
#ifdef _WIN32
    if (text.back() == '\\') return true;
#endif
    return text.back() == '/';
}

// The file that a chain of links ends in; a link to nothing gives the name the file will have.
// A loop is left for the creation of the file to report.
std::filesystem::path FollowLinks(std::filesystem::path path)
{
    constexpr int mostLinks = 40;  // as the system's own limit on link chains
    for (int link = 0; link < mostLinks; ++link) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) return path;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace

TOutputTarget ResolveOutput(const std::string& output)
{
    if (output == "-") return {TOutputTarget::Kind::StandardOutput, {}};
    std::filesystem::path path(std::u8string(output.begin(), output.end()));
    if (EndsWithSeparator(output) || KindOf(path) == FileKind::Directory) path /= RootImageName;
    path = FollowLinks(path);
    if (KindOf(path) == FileKind::Special) return {TOutputTarget::Kind::InPlace, path};
    return {TOutputTarget::Kind::Replaced, path};
}

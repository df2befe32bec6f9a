#include "OutputTarget.h"

#include "ConsoleText.h"
#include "extract/RootArchive.h"
#include "streams/FileSystem.h"
#ifndef _WIN32
#include "streams/PosixSharedFolder.h"
#endif

namespace {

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

// Where the system leads a chain of links for this process (see FinalPathOf): a link it does
// not follow is refused here. A chain that passes through the name of an open descriptor ends
// there: what the descriptor is open on (a pipe, a file opened for appending) is no file to be
// replaced by name.
TFollowed FollowLinks(const std::filesystem::path& output)
{
    const std::filesystem::path final = FinalPathOf(output);
#ifndef _WIN32
    for (const std::filesystem::path& name : LinkChainOf(output))
        if (const auto descriptor = DescriptorNamedBy(name)) return {name, *descriptor};
#endif
    return {final};
}

}  // namespace

TOutputTarget ResolveOutput(const std::filesystem::path& output)
{
    if (output.native().size() == 1 && output.native()[0] == '-') return {TOutputTarget::Kind::StandardOutput, {}};
    std::filesystem::path path = output;
    if (EndsWithSeparator(output.native()) || KindOf(path) == FileKind::Directory) path /= RootImageName;
    const TFollowed followed = FollowLinks(path);
    if (followed.descriptor >= 0) return {TOutputTarget::Kind::Descriptor, followed.path, followed.descriptor};
    if (KindOf(followed.path) == FileKind::Special) {
#ifndef _WIN32
        CheckSharedFolderProtection(followed.path, followed.path);  // written into as a shell's ">" would
#endif
        return {TOutputTarget::Kind::InPlace, followed.path};
    }
    return {TOutputTarget::Kind::Replaced, followed.path};
}

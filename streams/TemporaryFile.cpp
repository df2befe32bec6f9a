#include "TemporaryFile.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "FileSystem.h"
#include "base/SystemText.h"

namespace {

constexpr char namePrefix[] = ".kxu-";
constexpr char nameSuffix[] = ".tmp";
constexpr std::size_t hashDigits = 8;

// FNV-1a over the name's code units as the file system compares names: a short, stable
// digest of the target's name. Where names in another case are the same name (Windows), their
// temporary names agree too.
std::uint32_t NameHash(const std::filesystem::path::string_type& name)
{
    std::uint32_t hash = 2166136261u;
    for (const auto c : NameAsCompared(name)) {
        hash ^= static_cast<std::uint32_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target)
{
    char name[sizeof namePrefix + hashDigits + sizeof nameSuffix];
    std::snprintf(name, sizeof name, "%s%08lx%s", namePrefix,
                  static_cast<unsigned long>(NameHash(target.filename().native())), nameSuffix);
    return target.parent_path() / name;
}

std::filesystem::path FolderOf(const std::filesystem::path& target)
{
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

bool IsTemporaryName(const std::filesystem::path& name)
{
    const std::string text = PathToUtf8(name.filename());
    const std::size_t prefix = sizeof namePrefix - 1;
    const std::size_t suffix = sizeof nameSuffix - 1;
    if (text.size() != prefix + hashDigits + suffix) return false;
    if (text.compare(0, prefix, namePrefix) != 0 || text.compare(prefix + hashDigits, suffix, nameSuffix) != 0)
        return false;
    for (std::size_t i = prefix; i < prefix + hashDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

ETargetBusyError TargetBusyError(const std::filesystem::path& target)
{
    return ETargetBusyError("Cannot create file \"" + FullPathText(target) + "\". Another unpack is writing this file", 0);
}

#include "TemporaryFile.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cwctype>

#include "base/SystemText.h"

namespace {

constexpr char namePrefix[] = ".kxu-";
constexpr char nameSuffix[] = ".tmp";
constexpr std::size_t hashDigits = 8;

// Windows takes file names in any case as the same name; their temporary names agree too.
std::filesystem::path::value_type FoldCase(std::filesystem::path::value_type c)
{
#ifdef _WIN32
    return static_cast<wchar_t>(std::towupper(c));
#else
    return c;
#endif
}

// FNV-1a over the name's code units: a short, stable digest of the target's name.
std::uint32_t NameHash(const std::filesystem::path::string_type& name)
{
    std::uint32_t hash = 2166136261u;
    for (const auto c : name) {
        hash ^= static_cast<std::uint32_t>(FoldCase(c));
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

#include "CommandLine.h"

#include <filesystem>
#include <new>
#include <optional>

#include "app/Texts.h"
#include "extract/PayloadExtraction.h"
#include "extract/RootArchive.h"
#include "streams/Exception.h"

namespace {

constexpr char usage[] = "usage: kestrix-unpack [-o OUTPUT] ARCHIVE\n";
constexpr char help[] =
    "Unpacks a Kestrix root archive (root.gz) into its disk image.\n"
    "\n"
    "  -o OUTPUT   where to write the image (default: root.img in the current folder)\n"
    "  -h, --help  show this text\n"
    "\n"
    "OUTPUT is replaced only when the whole image has been written.\n";

struct Options {
    std::string archive;
    std::string output = "root.img";
    bool help = false;
};

std::filesystem::path PathFromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The options, or nothing when the arguments are not a valid call.
std::optional<Options> ParseArguments(const std::vector<std::string>& arguments)
{
    Options options;
    bool haveArchive = false;
    bool onlyOperands = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!onlyOperands && (argument == "-h" || argument == "--help")) {
            options.help = true;
        } else if (!onlyOperands && argument == "-o") {
            if (++i == arguments.size()) return std::nullopt;
            options.output = arguments[i];
        } else if (!onlyOperands && argument == "--") {
            onlyOperands = true;
        } else if (!onlyOperands && argument.size() > 1 && argument[0] == '-') {
            return std::nullopt;
        } else {
            if (haveArchive) return std::nullopt;
            options.archive = argument;
            haveArchive = true;
        }
    }
    if (!haveArchive && !options.help) return std::nullopt;
    return options;
}

CommandResult Unpack(const Options& options)
{
    const std::filesystem::path archive = PathFromUtf8(options.archive);
    if (!IsRootArchive(archive))
        return {ExitFailure, "", std::string(Texts::FormatErrorCaption) + ": " + Texts::FormatErrorText + "\n"};
    const std::int64_t size = ReadFileSize(archive);
    ExtractRootImage(archive, RootArchiveHeaderSize, size - RootArchiveHeaderSize, PathFromUtf8(options.output));
    return {ExitSuccess, "", ""};
}

}  // namespace

CommandResult RunCommandLine(const std::vector<std::string>& arguments)
{
    const std::optional<Options> options = ParseArguments(arguments);
    if (!options) return {ExitUsage, "", usage};
    if (options->help) return {ExitSuccess, std::string(usage) + help, ""};
    try {
        return Unpack(*options);
    } catch (const std::bad_alloc&) {
        return {ExitFailure, "", "Out of memory\n"};
    } catch (const std::exception& error) {
        return {ExitFailure, "", std::string(error.what()) + "\n"};
    }
}

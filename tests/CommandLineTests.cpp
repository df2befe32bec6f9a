// The command-line front end: arguments, exit codes and what it prints.

#include <gtest/gtest.h>

#include "cli/CommandLine.h"
#include "streams/SystemText.h"
#include "support/Gzip.h"

TEST(CommandLine, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> calls = {
        {}, {"-o"}, {"-o", "out.img"}, {"a.gz", "b.gz"}, {"--verbose", "a.gz"}, {"-x"},
    };
    for (const auto& call : calls) {
        const CommandResult result = RunCommandLine(call);
        EXPECT_EQ(result.exitCode, ExitUsage);
        EXPECT_EQ(result.err.rfind("usage: kestrix-unpack", 0), 0u);
        EXPECT_TRUE(result.out.empty());
    }
}

TEST(CommandLine, HelpPrintsUsage)
{
    for (const char* flag : {"--help", "-h"}) {
        const CommandResult result = RunCommandLine({flag});
        EXPECT_EQ(result.exitCode, ExitSuccess);
        EXPECT_EQ(result.out.rfind("usage: kestrix-unpack [-o OUTPUT] ARCHIVE", 0), 0u);
    }
}

TEST(CommandLine, UnpacksSilentlyIntoOutput)
{
    ScratchDir dir;
    WriteFile(dir / "根.gz", RootArchive(Gzip(BytesOf("image bytes"))));
    const CommandResult result = RunCommandLine({"-o", PathToUtf8(dir / "输出.img"), PathToUtf8(dir / "根.gz")});
    EXPECT_EQ(result.exitCode, ExitSuccess) << result.err;
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(result.err.empty());
    EXPECT_EQ(ReadFile(dir / "输出.img"), BytesOf("image bytes"));
}

TEST(CommandLine, OutputDefaultsToRootImgInTheCurrentFolder)
{
    ScratchDir dir;
    WriteFile(dir / "a.gz", RootArchive(BytesOf("raw")));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const CommandResult result = RunCommandLine({"--", "a.gz"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(result.exitCode, ExitSuccess) << result.err;
    EXPECT_EQ(ReadFile(dir / "root.img"), BytesOf("raw"));
}

TEST(CommandLine, FailuresPrintTheMessageAndExitWithOne)
{
    ScratchDir dir;
    WriteFile(dir / "plain.gz", Gzip(BytesOf("no signature")));
    WriteFile(dir / "short.gz", BytesOf("jhls and not much more"));
    WriteFile(dir / "damaged.gz", RootArchive(Flipped(Gzip(NoiseBytes(5000)), 30)));
    WriteFile(dir / "root.img", BytesOf("kept"));

    const std::pair<std::string, std::string> cases[] = {
        {"plain.gz", "文件格式不对: 请选择正确的root.gz文件系统\n"},
        {"short.gz", "Stream read error\n"},
        {"damaged.gz", "Data error\n"},
    };
    for (const auto& [archive, message] : cases) {
        const CommandResult result = RunCommandLine({"-o", PathToUtf8(dir / "root.img"), PathToUtf8(dir / archive)});
        EXPECT_EQ(result.exitCode, ExitFailure);
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(ReadFile(dir / "root.img"), BytesOf("kept"));
    }
    const CommandResult missing = RunCommandLine({PathToUtf8(dir / "missing.gz")});
    EXPECT_EQ(missing.exitCode, ExitFailure);
    EXPECT_EQ(missing.err.rfind("Cannot open file \"", 0), 0u) << missing.err;
}

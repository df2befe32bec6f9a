// The signature check and the byte probes, with the sharing rules the Windows build keeps.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "base/Exception.h"
#include "extract/RootArchive.h"
#include "support/TestFiles.h"

#ifdef _WIN32
#include <windows.h>
#endif

TEST(IsRootArchive, AnswersByTheFirstFourBytesAlone)
{
    struct Case {
        Bytes content;
        bool expected;
    };
    Bytes jhlsThenZero = BytesOf("jhls");
    jhlsThenZero.push_back(0);
    const Case cases[] = {
        {BytesOf("jhls"), true},                    // nothing beyond the signature is needed
        {jhlsThenZero, true},
        {RootArchive(NoiseBytes(100)), true},
        {BytesOf("jhls this header holds text"), true},
        {{}, false},                                // empty
        {BytesOf("j"), false},
        {BytesOf("jh"), false},
        {BytesOf("jhl"), false},                    // shorter than four bytes
        {BytesOf("JHLS"), false},                   // case matters
        {BytesOf(" jhls"), false},                  // shifted by a blank
        {BytesOf("jhlt"), false},
        {{0x6A, 0x68, 0x6C, 0x00}, false},
        {BytesOf("ihls"), false},
        {{0x1F, 0x8B, 0x08, 0x00}, false},          // a plain gzip file
    };
    ScratchDir dir;
    int index = 0;
    for (const Case& c : cases) {
        const auto path = dir / ("case" + std::to_string(index++));
        WriteFile(path, c.content);
        EXPECT_EQ(IsRootArchive(path), c.expected) << "case " << index - 1;
    }
}

TEST(IsRootArchive, TheNameOfTheFilePlaysNoPart)
{
    ScratchDir dir;
    WriteFile(dir / "root.gz", BytesOf("not an archive"));
    WriteFile(dir / "anything.bin", RootArchive({}));
    EXPECT_FALSE(IsRootArchive(dir / "root.gz"));
    EXPECT_TRUE(IsRootArchive(dir / "anything.bin"));
}

TEST(IsRootArchive, RaisesTheFileOpenErrorForWhatIsNoReadableFile)
{
    ScratchDir dir;
    const std::filesystem::path paths[] = {dir / "missing.gz", "", dir.Path()};
    for (const auto& path : paths) {
        try {
            IsRootArchive(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Cannot open file \"", 0), 0u) << error.what();
        }
    }
}

// A file that opens but cannot be read (a range another program has locked, a bad sector, a
// cloud file that cannot be fetched) gives no answer, least of all "not a root archive": the
// probes raise the read error with the system's reason.
TEST(IsRootArchive, AFileThatCannotBeReadIsTheReadErrorNotARefusal)
{
    const std::filesystem::path unreadable = UnreadableFile();
    if (unreadable.empty()) GTEST_SKIP() << "no /proc/self/mem here";
    const std::pair<const char*, std::function<void()>> probes[] = {
        {"IsRootArchive", [&] { IsRootArchive(unreadable); }},
        {"ReadFileByte", [&] { ReadFileByte(unreadable, 0); }},
    };
    for (const auto& [name, probe] : probes) {
        SCOPED_TRACE(name);
        try {
            probe();
            ADD_FAILURE() << "a failed read was taken for an answer";
        } catch (const EReadError& error) {
            EXPECT_NE(error.SystemError(), 0);
        }
    }
}

TEST(ByteProbes, SizeAndSingleBytes)
{
    ScratchDir dir;
    WriteFile(dir / "empty", {});
    WriteFile(dir / "header", RootArchive({}));
    WriteFile(dir / "four", BytesOf("jhlZ"));
    EXPECT_EQ(ReadFileSize(dir / "empty"), 0);
    EXPECT_EQ(ReadFileSize(dir / "header"), 512);
    EXPECT_EQ(ReadFileByte(dir / "four", 3), 'Z');
    EXPECT_EQ(ReadFileByte(dir / "four", 4), 0);  // past the end: no byte, no error
    EXPECT_EQ(ReadFileByte(dir / "four", 1 << 20), 0);
    EXPECT_THROW(ReadFileSize(dir / "missing"), EFOpenError);
}

#ifdef _WIN32
namespace {

// Another program's handle on a file, held while the object lives.
class OtherHandle {
public:
    OtherHandle(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
        : handle_(CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    ~OtherHandle() { CloseHandle(handle_); }

private:
    HANDLE handle_;
};

}  // namespace

TEST(ByteProbes, SharingRules)
{
    struct Case {
        const char* what;
        DWORD access;
        DWORD share;
        bool probesSucceed;
    };
    const Case cases[] = {
        {"open for reading, sharing reading", GENERIC_READ, FILE_SHARE_READ, true},
        {"open for reading, sharing reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"open for writing, sharing reading", GENERIC_WRITE, FILE_SHARE_READ, false},
        {"open for reading without sharing", GENERIC_READ, 0, false},
    };
    ScratchDir dir;
    WriteFile(dir / "root.gz", RootArchive(BytesOf("payload")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OtherHandle other(dir / "root.gz", c.access, c.share);
        if (c.probesSucceed) {
            EXPECT_TRUE(IsRootArchive(dir / "root.gz"));
            EXPECT_EQ(ReadFileSize(dir / "root.gz"), 512 + 7);
        } else {
            EXPECT_THROW(IsRootArchive(dir / "root.gz"), EFOpenError);
            EXPECT_THROW(ReadFileSize(dir / "root.gz"), EFOpenError);
        }
    }
}
#endif

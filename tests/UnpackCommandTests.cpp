// The Unpack command against a fake window: the order in which it changes the Unpack button,
// shows its boxes and opens the file manager, and what it leaves after each kind of failure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/UnpackCommand.h"
#include "inflate/ZLibErrors.h"
#include "streams/Exception.h"
#include "support/Gzip.h"

namespace {

using Events = std::vector<std::string>;

// Records every effect on the window, in order.
class FakeView : public UnpackView {
public:
    explicit FakeView(std::filesystem::path archive) : archive_(std::move(archive)) {}

    Events events;

    std::filesystem::path ArchivePath() override { return archive_; }
    void SetUnpackCaption(const char* caption) override { events.push_back(std::string("caption ") + caption); }
    void SetUnpackEnabled(bool enabled) override { events.push_back(enabled ? "enable" : "disable"); }
    void ShowMessage(const char* text, const char* caption, MessageIcon icon) override
    {
        events.push_back(std::string(icon == MessageIcon::Error ? "error box " : "information box ") + caption +
                         " | " + text);
    }
    void OpenFileManager(const std::filesystem::path& image) override
    {
        events.push_back("file manager " + image.string());
    }

private:
    std::filesystem::path archive_;
};

const std::string busy = "caption 解包中";
const std::string idle = "caption 解包";
const std::string formatBox = "error box 文件格式不对 | 请选择正确的root.gz文件系统";
const std::string successBox =
    "information box Kestrix Unpack 项目 | 文件解压成功，请用WinImage打开软件目录下面的root.img进行处理";

struct Scene {
    ScratchDir dir;
    std::filesystem::path archive = dir / "root.gz";
    std::filesystem::path image = dir / "root.img";
    FakeView view{archive};

    void Run() { RunUnpackCommand(view, dir.Path()); }
};

TEST(UnpackCommand, SuccessBusyThenIdleThenBoxThenFileManager)
{
    Scene scene;
    const Bytes data = NoiseBytes(100000);
    WriteFile(scene.archive, RootArchive(Gzip(data)));

    scene.Run();

    EXPECT_EQ(scene.view.events,
              (Events{busy, "disable", "enable", idle, successBox, "file manager " + scene.image.string()}));
    EXPECT_EQ(ReadFile(scene.image), data);
}

TEST(UnpackCommand, EachRunRepeatsEverythingAndReplacesTheImage)
{
    Scene scene;
    WriteFile(scene.archive, RootArchive(BytesOf("first")));
    scene.Run();
    WriteFile(scene.archive, RootArchive(BytesOf("second")));
    scene.Run();

    EXPECT_EQ(scene.view.events.size(), 12u);
    EXPECT_EQ(ReadFile(scene.image), BytesOf("second"));
}

// What the image then holds is the extraction's business; the command just succeeds.
TEST(UnpackCommand, ArchiveOfExactlyTheHeaderSucceeds)
{
    Scene scene;
    WriteFile(scene.archive, RootArchive({}));

    scene.Run();

    EXPECT_EQ(scene.view.events,
              (Events{busy, "disable", "enable", idle, successBox, "file manager " + scene.image.string()}));
    EXPECT_TRUE(std::filesystem::exists(scene.image));
}

TEST(UnpackCommand, FileWithoutTheSignatureIsRefusedWithTheFormatBoxOnly)
{
    for (const std::string content : {"", "j", "jhl", "JHLS and more", "jhlx", "hls"}) {
        SCOPED_TRACE(content);
        Scene scene;
        WriteFile(scene.archive, BytesOf(content));

        scene.Run();

        EXPECT_EQ(scene.view.events, Events{formatBox});
        EXPECT_FALSE(std::filesystem::exists(scene.image));
    }
}

TEST(UnpackCommand, ErrorInTheSignatureCheckLeavesTheButtonAlone)
{
    for (const bool emptyPath : {true, false}) {
        ScratchDir dir;
        FakeView view(emptyPath ? std::filesystem::path() : dir / "missing.gz");

        EXPECT_THROW(RunUnpackCommand(view, dir.Path()), EFOpenError);
        EXPECT_TRUE(view.events.empty());
    }
}

// After the busy state an error leaves the command once the button is usable again; no box
// and no file manager follow, and an earlier image stays.
TEST(UnpackCommand, ErrorAfterTheBusyStateRestoresTheButtonAndPassesOn)
{
    struct Case {
        const char* name;
        Bytes archive;
        bool imageFolderMissing;
        std::string message;
    };
    Bytes damaged = Gzip(NoiseBytes(5000));
    damaged[damaged.size() - 6] ^= 0xFF;  // the trailer's checksum no longer matches
    const Case cases[] = {
        {"shorter than the header", BytesOf("jhls" + std::string(96, 'x')), false, "Stream read error"},
        {"damaged gzip payload", RootArchive(damaged), false, "Data error"},
        {"image cannot be created", RootArchive(BytesOf("payload")), true, "Cannot create file"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScratchDir dir;
        const std::filesystem::path archive = dir / "root.gz";
        WriteFile(archive, test.archive);
        const std::filesystem::path programDir = test.imageFolderMissing ? dir / "gone" : dir.Path();
        if (!test.imageFolderMissing) WriteFile(dir / "root.img", BytesOf("earlier image"));
        FakeView view(archive);

        try {
            RunUnpackCommand(view, programDir);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message().rfind(test.message, 0), 0u) << error.Message();
        }

        EXPECT_EQ(view.events, (Events{busy, "disable", "enable", idle}));
        if (!test.imageFolderMissing) {
            EXPECT_EQ(ReadFile(dir / "root.img"), BytesOf("earlier image"));
        }
    }
}

TEST(UnpackCommand, DecompressionErrorKeepsItsType)
{
    Scene scene;
    WriteFile(scene.archive, RootArchive(Bytes{0x1F, 0x8B, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

    EXPECT_THROW(scene.Run(), EZDecompressionError);
    EXPECT_EQ(scene.view.events.back(), idle);
}

}  // namespace

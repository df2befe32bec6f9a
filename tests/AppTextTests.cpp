// How the Windows program words what it shows: the default error box's text and the command
// line that opens the file manager.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "app/ErrorText.h"
#include "app/FileManagerCommandLine.h"
#include "base/Exception.h"
#include "inflate/ZLibErrors.h"

namespace {

TEST(ErrorText, FullStopOnlyAfterACharacterAboveTheFullStop)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Data error", "Data error."},
        {"Stream read error", "Stream read error."},
        {"Cannot open file \"C:\\x\\root.gz\". 系统找不到指定的文件", "Cannot open file \"C:\\x\\root.gz\". 系统找不到指定的文件."},
        {"code 7", "code 7."},
        {"slash/", "slash/."},  // "/" is the first character above "."
        {"", ""},
        {"Done.", "Done."},
        {"(see above)", "(see above)"},
        {"Stop!", "Stop!"},
        {"trailing blank ", "trailing blank "},
        {"dash-", "dash-"},  // "-" sorts just below "."
        {"comma,", "comma,"},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(WithFullStop(message), shown) << message;
}

TEST(ErrorText, EveryKindOfErrorHasAMessage)
{
    const auto boxText = [](auto raise) {
        try {
            raise();
        } catch (...) {
            return ErrorBoxText(std::current_exception());
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(boxText([] { throw EReadError(); }), "Stream read error.");
    EXPECT_EQ(boxText([] { throw EZDecompressionError(-3); }), "Data error.");
    EXPECT_EQ(boxText([] { throw std::bad_alloc(); }), "Out of memory.");
    EXPECT_EQ(boxText([] { throw 42; }), "Unknown error.");
}

TEST(FileManagerCommandLine, ExplorerByFullPathAndTheFileInQuotationMarks)
{
    struct Case {
        std::wstring windowsDir, file, commandLine;
    };
    const Case cases[] = {
        {L"C:\\Windows", L"D:\\Tools\\root.img", L"C:\\Windows\\explorer.exe /select,\"D:\\Tools\\root.img\""},
        {L"C:\\", L"D:\\root.img", L"C:\\explorer.exe /select,\"D:\\root.img\""},
        {L"C:\\WINDOWS", L"D:\\My Tools, 工具\\root.img",
         L"C:\\WINDOWS\\explorer.exe /select,\"D:\\My Tools, 工具\\root.img\""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(FileManagerCommandLine(test.windowsDir, test.file), test.commandLine);
        EXPECT_EQ(test.commandLine.rfind(ExplorerPath(test.windowsDir) + L" ", 0), 0u);
    }
}

}  // namespace

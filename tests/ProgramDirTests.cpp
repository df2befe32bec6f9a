// The program's folder, cut from the executable's path.

#include <gtest/gtest.h>

#include "extract/ProgramDir.h"

TEST(ProgramDir, CutsAtTheLastRealSeparator)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"D:\\Tools\\unpack.exe", L"D:\\Tools"},
        {L"D:\\unpack.exe", L"D:\\"},
        {L"\\\\server\\share\\unpack.exe", L"\\\\server\\share"},
        {L"C:\\软路由\\工具\\unpack.exe", L"C:\\软路由\\工具"},
        {L"C:\\Program Files (x86)\\Kestrix, v1\\unpack.exe", L"C:\\Program Files (x86)\\Kestrix, v1"},
        {L"D:unpack.exe", L"D:"},
        {L"unpack.exe", L""},
        {L"\\unpack.exe", L"\\"},
        {L"D:\\Tools\\\\unpack.exe", L"D:\\Tools\\\\"},  // a doubled separator is kept whole
    };
    for (const auto& [module, expected] : cases) EXPECT_EQ(ProgramDirFromModulePath(module), expected);
}

TEST(ProgramDir, TheImageLiesInTheFolderWithASingleSeparator)
{
#ifdef _WIN32
    EXPECT_EQ(RootImagePath(L"D:\\").wstring(), L"D:\\root.img");
    EXPECT_EQ(RootImagePath(L"D:\\Tools").wstring(), L"D:\\Tools\\root.img");
#else
    EXPECT_EQ(RootImagePath("/opt/tools").string(), "/opt/tools/root.img");
    EXPECT_EQ(RootImagePath("/").string(), "/root.img");
#endif
}

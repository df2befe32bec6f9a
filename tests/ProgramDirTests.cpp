// The program's folder, cut from the executable's path.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/ProgramDir.h"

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

// The program's path is read whole at any length: a path of 260 characters or more was cut
// to the buffer and the image went to a parent folder.
TEST(ProgramDir, PathIsReadWholeAtAnyLength)
{
    for (const std::size_t length : {0u, 1u, 259u, 260u, 261u, 520u, 1000u, 32767u}) {
        SCOPED_TRACE(length);
        std::wstring module(length, L'x');
        for (std::size_t i = 0; i < length; i += 50) module[i] = L'\\';
        // As GetModuleFileNameW does: what does not fit is cut, and the count is the buffer's size.
        const auto read = [&](wchar_t* buffer, std::size_t size) {
            const std::size_t stored = std::min(size, module.size());
            module.copy(buffer, stored);
            return stored;
        };
        EXPECT_EQ(ReadWholePath(read), module);
    }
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

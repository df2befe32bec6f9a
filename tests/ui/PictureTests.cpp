// Brings a running unpack.exe into the states that the documentation pictures show. Not part
// of the suite (disabled): scripts/screenshot starts the program in a Wine desktop, runs this
// beside it and takes a picture each time it is told that one is ready.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Texts.h"
#include "UiDriver.h"
#include "support/Gzip.h"

#include <commctrl.h>

using namespace ui;

namespace {

// Tells the script that the screen shows the picture NAME, and waits until it is taken.
void Picture(const std::filesystem::path& folder, const std::string& name)
{
    std::ofstream(folder / (name + ".ready")).put('\n');
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(folder / (name + ".done")); }, 60s))
        << "the picture " << name << " was not taken";
}

TEST(DISABLED_Pictures, MainWindowSuccessBoxAndErrorBox)
{
    const auto folder = PathFromEnvironment("KESTRIX_PICTURES");
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        main = FindWindowW(ControlIds::MainWindowClass, nullptr);
        return main && IsWindowVisible(main) && GetDlgItem(main, ControlIds::bbClear);
    }));
    DWORD processId = 0;
    GetWindowThreadProcessId(main, &processId);
    HWND edit = GetDlgItem(main, ControlIds::eRootfs);
    HWND unpack = GetDlgItem(main, ControlIds::bbClear);
    const auto type = [&](const std::wstring& text) {
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                            nullptr);
    };

    type((folder / "root.gz").wstring());
    ASSERT_TRUE(Activate(main));
    Picture(folder, "main-window");

    PostMessageW(unpack, BM_CLICK, 0, 0);
    auto box = WaitForMessageBox(processId, 60s);
    ASSERT_TRUE(box);
    Picture(folder, "success-box");
    ASSERT_TRUE(AnswerDialog(box->window));
    // The file manager comes up on the program's folder; it is not part of the next picture.
    WaitUntil([&] { return !ChildProcesses(processId).empty(); });
    std::this_thread::sleep_for(2s);
    for (const auto& child : ChildProcesses(processId))
        for (HWND window : TopWindowsOf(child.th32ProcessID)) PostMessageW(window, WM_CLOSE, 0, 0);

    type((folder / "short.gz").wstring());
    ASSERT_TRUE(Activate(main));
    PostMessageW(unpack, BM_CLICK, 0, 0);
    box = WaitForMessageBox(processId, 60s);
    ASSERT_TRUE(box);
    Picture(folder, "error-box");
    ASSERT_TRUE(AnswerDialog(box->window));

    // A large image on its way: the progress bar in the credit line's place. Closing the
    // window then stops the unpack.
    WriteFile(folder / "large.gz", RootArchive(GzipOfRepeatedByte(8192, 'K')));
    type((folder / "large.gz").wstring());
    ASSERT_TRUE(Activate(main));
    PostMessageW(unpack, BM_CLICK, 0, 0);
    HWND progress = GetDlgItem(main, ControlIds::ProgressBar);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(progress, PBM_GETPOS, 0, 0) >= 100; }, 120s));
    Picture(folder, "unpacking");
    PostMessageW(main, WM_CLOSE, 0, 0);
}

}  // namespace

// A DLL left beside unpack.exe under a system DLL's name (in Downloads, where users extract
// zips) never runs: the program imports only the DLLs that Windows takes from its own folder,
// loads the others from the system folder by full path, and has what is loaded by name taken
// from the system folder alone. Seen with Windows' search order, the program's folder first,
// which Wine follows for a DLL whose native form comes first (name=native,builtin).

#include <gtest/gtest.h>

#include <stdexcept>

#include "Texts.h"
#include "UiDriver.h"

using namespace ui;

namespace {

// The planted DLL of this build (tests/ui/PlantedDll.c), beside the test program.
std::filesystem::path PlantedDll()
{
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    return std::filesystem::path(own).parent_path() / L"planted_dll.dll";
}

// Wine's order for the planted names while the object lives: the DLL of that name in the
// program's folder first, as Windows looks for a DLL that is not a known one, for unpack.exe
// alone (Wine's overrides of one program, in the prefix's registry).
class TNativeFirst {
public:
    explicit TNativeFirst(const std::vector<std::wstring>& names)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot write Wine's DLL overrides");
        static constexpr wchar_t order[] = L"native,builtin";
        for (const std::wstring& name : names)
            RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
    }
    ~TNativeFirst()
    {
        RegCloseKey(key_);
        RegDeleteKeyW(HKEY_CURRENT_USER, key);
    }
    TNativeFirst(const TNativeFirst&) = delete;
    TNativeFirst& operator=(const TNativeFirst&) = delete;

private:
    static constexpr wchar_t key[] = L"Software\\Wine\\AppDefaults\\unpack.exe\\DllOverrides";
    HKEY key_ = nullptr;
};

}  // namespace

// uxtheme, which the program imported once, and oleacc, which the accessibility calls load.
TEST(PlantedDlls, NoneRunsWhileTheProgramStartsUnpacksAndOpensItsDialog)
{
    const std::vector<std::pair<std::filesystem::path, std::wstring>> planted = {
        {PlantedDll(), L"UxTheme.dll"},
        {PlantedDll(), L"oleacc.dll"},
    };
    const TNativeFirst nativeFirst({L"uxtheme", L"oleacc"});
    ProgramRun run(ProgramStart::WithFilesBeside(planted));
    const auto expectNoneRan = [&](const char* when) {
        for (const auto& [source, name] : planted)
            EXPECT_FALSE(std::filesystem::exists(run.ProgramDir() / (name + L".ran"))) << Narrow(name) << " ran " << when;
    };
    expectNoneRan("at the start");

    // An unpack to its success box.
    WriteFile(run.Folder() / "root.gz", RootArchive(BytesOf("image")));
    run.SetPath((run.Folder() / "root.gz").wstring());
    run.ClickUnpack();
    const auto box = WaitForMessageBox(run.ProcessId(), 60s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, Wide(Texts::SuccessCaption)) << Narrow(box->text);
    AnswerDialog(box->window);

    // The open dialog, which loads much of the system by name.
    HWND button = GetDlgItem(run.Control(ControlIds::eRootfs), ControlIds::eRootfsButton);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Activate(run.Main()));
    RECT bounds{};
    GetWindowRect(button, &bounds);
    ClickAt({(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2});
    const HWND dialog = WaitForTopWindow(run.ProcessId(), L"#32770");
    ASSERT_NE(dialog, nullptr) << "the open dialog did not come";
    AnswerDialog(dialog, IDCANCEL);
    expectNoneRan("after an unpack and the open dialog");
}

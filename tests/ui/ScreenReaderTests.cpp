// The window as a screen reader and the keyboard alone meet it: every control announced for
// what it is, and the focus never lost.
//
// Screen readers hear a window through the system's accessibility proxies (oleacc), which
// answer from each control's class, style, window text and z-order. Wine's oleacc names an edit
// by the static text before it and reports names and states, but has no proxies for buttons or
// progress bars (it announces them as "client"): for those, the facts that Windows' proxies read
// are checked on the windows themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Texts.h"
#include "UiDriver.h"
#include "support/Gzip.h"

#include <commctrl.h>
#include <oleacc.h>

using namespace ui;

namespace {

// COM for the test's thread while the object lives.
class ComApartment {
public:
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// What the system's accessibility proxy says of a control.
struct Announcement {
    std::wstring name;
    long role = 0;
    long state = 0;
};

Announcement Announce(HWND control)
{
    const ComApartment com;
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))))
        throw std::runtime_error("no accessible object for the control");
    const std::unique_ptr<IAccessible, void (*)(IAccessible*)> owned(accessible, [](IAccessible* a) { a->Release(); });
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    Announcement announced;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) == S_OK && name) announced.name = name;
    SysFreeString(name);
    VARIANT value{};
    if (SUCCEEDED(accessible->get_accRole(self, &value)) && value.vt == VT_I4) announced.role = value.lVal;
    if (SUCCEEDED(accessible->get_accState(self, &value)) && value.vt == VT_I4) announced.state = value.lVal;
    return announced;
}

HWND PreviousInZOrder(HWND window) { return GetWindow(window, GW_HWNDPREV); }

HWND BrowseButton(const ProgramRun& run)
{
    return GetDlgItem(run.Control(ControlIds::eRootfs), ControlIds::eRootfsButton);
}

// Whether the browse button shows its dots (in the button text colour) on the screen.
bool ShowsEllipsis(HWND button)
{
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const COLORREF shown = RGB(GetBValue(text), GetGValue(text), GetRValue(text));  // as 0xRRGGBB
    const auto pixels = ScreenPixels(button);
    return std::count(pixels.begin(), pixels.end(), shown) >= 3;
}

// Windows names an edit or a progress bar by the static text just before it in z-order.
TEST(ScreenReader, PathEditAndProgressBarAreNamedByTheStaticTextJustBeforeThem)
{
    ProgramRun run;
    const struct {
        const char* what;
        HWND control;
        const wchar_t* windowClass;
        const char* name;
        bool labelShown;
    } cases[] = {
        {"path edit", run.Control(ControlIds::eRootfs), L"Edit", Texts::ArchiveLabel, true},
        {"progress bar", run.Control(ControlIds::ProgressBar), PROGRESS_CLASSW, Texts::ProgressBarName, false},
    };
    for (const auto& control : cases) {
        SCOPED_TRACE(control.what);
        ASSERT_NE(control.control, nullptr);
        EXPECT_EQ(ClassOf(control.control), control.windowClass);
        const HWND label = PreviousInZOrder(control.control);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(ClassOf(label), L"Static");
        EXPECT_EQ(TextOf(label), Wide(control.name));
        EXPECT_EQ(IsWindowVisible(label) != FALSE, control.labelShown);
    }
    EXPECT_EQ(PreviousInZOrder(run.Control(ControlIds::eRootfs)), run.Control(ControlIds::Label1));

    // "root.gz文件, edit" (Wine's proxy for progress bars names nothing).
    const Announcement edit = Announce(run.Control(ControlIds::eRootfs));
    EXPECT_EQ(edit.name, Wide(Texts::ArchiveLabel));
    EXPECT_EQ(edit.role, ROLE_SYSTEM_TEXT);
}

// A push button is announced by its window text, as unavailable when it is disabled; the
// browse button is a standard one too, drawn as the ellipsis by the edit, and never a tab stop.
TEST(ScreenReader, ButtonsAreAnnouncedByTheirTextsAndPackAsUnavailable)
{
    ProgramRun run;
    const struct {
        const char* what;
        HWND button;
        const char* name;
        LONG type;
        bool tabStop;
        bool enabled;
    } cases[] = {
        {"Unpack", run.Control(ControlIds::bbClear), Texts::UnpackCaption, BS_PUSHBUTTON, true, true},
        {"Pack", run.Control(ControlIds::Button1), Texts::PackCaption, BS_PUSHBUTTON, true, false},
        {"browse", BrowseButton(run), Texts::BrowseButtonName, BS_OWNERDRAW, false, true},
    };
    for (const auto& button : cases) {
        SCOPED_TRACE(button.what);
        ASSERT_NE(button.button, nullptr);
        EXPECT_EQ(ClassOf(button.button), L"Button");
        EXPECT_EQ(StyleOf(button.button) & BS_TYPEMASK, button.type);
        EXPECT_EQ((StyleOf(button.button) & WS_TABSTOP) != 0, button.tabStop);
        EXPECT_EQ(TextOf(button.button), Wide(button.name));
        EXPECT_EQ(TextOf(button.button).find(L'&'), std::wstring::npos) << "no caption carries an accelerator";

        const Announcement announced = Announce(button.button);
        EXPECT_EQ(announced.name, Wide(button.name));
        EXPECT_EQ((announced.state & STATE_SYSTEM_UNAVAILABLE) != 0, !button.enabled);
    }
}

// Tab and Shift+Tab cycle between the Unpack button and the path edit, past the disabled Pack;
// the browse button stays drawn as the edit gains and loses the focus.
TEST(Keyboard, TabAndShiftTabCycleBetweenUnpackAndThePathEdit)
{
    ProgramRun run;
    ASSERT_TRUE(Activate(run.Main()));
    const HWND unpack = run.Control(ControlIds::bbClear), edit = run.Control(ControlIds::eRootfs);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(run.Main()) == unpack; }, 5s));
    const struct {
        const char* keys;
        bool shift;
        HWND lands;
    } steps[] = {{"Tab", false, edit}, {"Tab", false, unpack}, {"Shift+Tab", true, edit}, {"Shift+Tab", true, unpack}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        PressKey(VK_TAB, step.shift ? std::initializer_list<WORD>{VK_SHIFT} : std::initializer_list<WORD>{});
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(run.Main()) == step.lands; }, 5s))
            << "the focus is on a " << Narrow(ClassOf(FocusOf(run.Main())));
        WaitUntil([] { return false; }, 500ms);  // the window repaints as the focus moves
        EXPECT_TRUE(WaitUntil([&] { return ShowsEllipsis(BrowseButton(run)); }, 2s))
            << "the browse button was painted over";
    }
}

// The Unpack button greys while it is busy and can keep no focus: the focus rests on the path
// edit meanwhile, never nowhere.
TEST(Focus, RestsOnThePathEditWhileTheUnpackButtonIsBusy)
{
    ProgramRun run;
    WriteFile(run.Folder() / "large.gz", RootArchive(GzipOfRepeatedByte(8192, 'K')));
    run.SetPath((run.Folder() / "large.gz").wstring());
    ASSERT_TRUE(Activate(run.Main()));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(run.Main()) == run.Control(ControlIds::bbClear); }, 5s));
    PressKey(VK_SPACE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(run.Control(ControlIds::bbClear)); }, 60s))
        << "the unpack did not start";
    EXPECT_EQ(FocusOf(run.Main()), run.Control(ControlIds::eRootfs));

    PostMessageW(run.Main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.WaitForExit());
}

// Once the unpack has ended and its box is answered, the focus is back on the Unpack button the
// user pressed, whether the unpack failed or succeeded.
TEST(Focus, ComesBackToTheUnpackButtonAfterTheResultBox)
{
    ProgramRun run;
    Bytes cutShort = RootArchive({});
    cutShort.resize(100);
    const struct {
        const char* what;
        Bytes archive;
        const char* caption;
    } cases[] = {
        {"failed", cutShort, Texts::ApplicationTitle},
        {"succeeded", RootArchive(BytesOf("image")), Texts::SuccessCaption},
    };
    for (const auto& unpack : cases) {
        SCOPED_TRACE(unpack.what);
        WriteFile(run.Folder() / "root.gz", unpack.archive);
        run.SetPath((run.Folder() / "root.gz").wstring());
        ASSERT_TRUE(Activate(run.Main()));
        ASSERT_TRUE(WaitUntil([&] { return FocusOf(run.Main()) == run.Control(ControlIds::bbClear); }, 5s));
        PressKey(VK_SPACE);
        const auto box = WaitForMessageBox(run.ProcessId(), 60s);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->caption, Wide(unpack.caption)) << Narrow(box->text);
        ASSERT_TRUE(AnswerDialog(box->window));
        // (The file manager that follows success may take the foreground a moment later.)
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(run.Main()) == run.Control(ControlIds::bbClear); }, 5s))
            << "the focus is on a " << Narrow(ClassOf(FocusOf(run.Main())));
    }
}

// The browse button takes no focus of its own: a click on it leaves the focus in the path edit,
// where it is when the dialog has gone.
TEST(Focus, ClickOnTheBrowseButtonPutsTheFocusInThePathEdit)
{
    ProgramRun run;
    ASSERT_TRUE(Activate(run.Main()));
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(run.Main()) == run.Control(ControlIds::bbClear); }, 5s));
    RECT rect{};
    GetWindowRect(BrowseButton(run), &rect);
    ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    const HWND dialog = WaitForTopWindow(run.ProcessId(), L"#32770");
    ASSERT_NE(dialog, nullptr) << "the click opened no dialog";
    ASSERT_TRUE(AnswerDialog(dialog, IDCANCEL));
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(run.Main()) == run.Control(ControlIds::eRootfs); }, 5s))
        << "the focus is on a " << Narrow(ClassOf(FocusOf(run.Main())));
}

}  // namespace

#include "EllipsisButton.h"

#include <uxtheme.h>
#include <vssym32.h>

#include "app/ControlIds.h"
#include "app/win32/CallbackBoundary.h"
#include "app/win32/Win32Error.h"

namespace {

// The button's state lives in its window's user data, as flags.
enum StateFlag : LONG_PTR { Pressed = 1, Tracking = 2 };

LONG_PTR State(HWND button) { return GetWindowLongPtrW(button, GWLP_USERDATA); }

void SetFlag(HWND button, LONG_PTR flag, bool on)
{
    const LONG_PTR state = State(button);
    const LONG_PTR changed = on ? state | flag : state & ~flag;
    if (changed == state) return;
    SetWindowLongPtrW(button, GWLP_USERDATA, changed);
    if (flag == Pressed) InvalidateRect(button, nullptr, FALSE);
}

bool HasFlag(HWND button, LONG_PTR flag) { return (State(button) & flag) != 0; }

class ThemeData {
public:
    ThemeData(HWND window, const wchar_t* classes) : theme_(OpenThemeData(window, classes)) {}
    ~ThemeData()
    {
        if (theme_) CloseThemeData(theme_);
    }
    ThemeData(const ThemeData&) = delete;
    ThemeData& operator=(const ThemeData&) = delete;
    HTHEME Get() const { return theme_; }

private:
    HTHEME theme_;
};

void DrawFace(HWND button, HDC dc, const RECT& bounds, bool pressed, bool enabled)
{
    if (VisualStylesActive()) {
        const ThemeData theme(button, L"BUTTON");
        if (theme.Get()) {
            const int state = !enabled ? PBS_DISABLED : pressed ? PBS_PRESSED : PBS_NORMAL;
            DrawThemeBackground(theme.Get(), dc, BP_PUSHBUTTON, state, &bounds, nullptr);
            return;
        }
    }
    RECT face = bounds;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
}

// Three square dots in a row, centred; moved down and right by one pixel while pressed.
void DrawDots(HDC dc, const RECT& bounds, int offset, int colorIndex)
{
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    const int dot = width >= 20 ? 3 : 2;
    const int rowWidth = 5 * dot;
    const int left = bounds.left + (width - rowWidth) / 2 + offset;
    const int top = bounds.top + (height - dot) / 2 + offset;
    const HBRUSH brush = GetSysColorBrush(colorIndex);
    for (int i = 0; i < 3; ++i) {
        const RECT square{left + 2 * i * dot, top, left + 2 * i * dot + dot, top + dot};
        FillRect(dc, &square, brush);
    }
}

void Paint(HWND button)
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(button, &paint);
    RECT bounds;
    GetClientRect(button, &bounds);
    const bool enabled = IsWindowEnabled(button);
    const bool pressed = enabled && HasFlag(button, Pressed);
    DrawFace(button, dc, bounds, pressed, enabled);
    if (enabled) {
        DrawDots(dc, bounds, pressed ? 1 : 0, COLOR_BTNTEXT);
    } else {
        // The greyed glyph: an embossed twin, highlight below right, grey on top.
        DrawDots(dc, bounds, 1, COLOR_BTNHIGHLIGHT);
        DrawDots(dc, bounds, 0, COLOR_GRAYTEXT);
    }
    EndPaint(button, &paint);
}

bool CursorInside(HWND button, LPARAM position)
{
    RECT bounds;
    GetClientRect(button, &bounds);
    const POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    return PtInRect(&bounds, point) != FALSE;
}

void NotifyClick(HWND button)
{
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void OnMouseDown(HWND button)
{
    SetFocus(GetParent(button));
    SetCapture(button);
    SetFlag(button, Tracking, true);
    SetFlag(button, Pressed, true);
}

void OnMouseMove(HWND button, LPARAM position)
{
    if (HasFlag(button, Tracking)) SetFlag(button, Pressed, CursorInside(button, position));
}

void OnMouseUp(HWND button, LPARAM position)
{
    if (!HasFlag(button, Tracking)) return;
    const bool click = CursorInside(button, position);
    ReleaseCapture();  // clears the flags through WM_CAPTURECHANGED
    if (click) NotifyClick(button);
}

void OnCaptureLost(HWND button)
{
    SetFlag(button, Tracking, false);
    SetFlag(button, Pressed, false);
}

LRESULT HandleMessage(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(button);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnMouseDown(button);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(button, lParam);
        return 0;
    case WM_LBUTTONUP:
        OnMouseUp(button, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureLost(button);
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled(button)) NotifyClick(button);
        return 0;
    case WM_ENABLE:
        InvalidateRect(button, nullptr, FALSE);
        return 0;
    }
    return DefWindowProcW(button, message, wParam, lParam);
}

LRESULT CALLBACK WindowProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunWindowProcedure([&] { return HandleMessage(button, message, wParam, lParam); }, 0);
}

}  // namespace

void RegisterEllipsisButtonClass(HINSTANCE instance)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, ControlIds::EmbeddedButtonClass, &existing)) return;

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = ControlIds::EmbeddedButtonClass;
    if (!RegisterClassExW(&windowClass)) ThrowLastError("RegisterClassExW");
}

bool VisualStylesActive() { return IsAppThemed() && IsThemeActive(); }

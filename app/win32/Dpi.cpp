#include "Dpi.h"

#include "app/win32/Handles.h"

namespace {

// A function of user32.dll by name, or null where this Windows lacks it.
template <class Function>
Function User32Function(const char* name)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    // Through the generic function type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

UINT ScreenDpi()
{
    const ScreenDC screen;
    return static_cast<UINT>(GetDeviceCaps(screen.Get(), LOGPIXELSY));
}

}  // namespace

UINT WindowDpi(HWND window)
{
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi != 0) return dpi;
    }
    return ScreenDpi();
}

SIZE WindowSizeForClient(SIZE client, DWORD style, DWORD exStyle, UINT dpi)
{
    static const auto adjustForDpi = User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT bounds{0, 0, client.cx, client.cy};
    if (adjustForDpi)
        adjustForDpi(&bounds, style, FALSE, exStyle, dpi);
    else
        AdjustWindowRectEx(&bounds, style, FALSE, exStyle);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

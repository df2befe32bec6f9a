#pragma once
// The screen resolution a window is shown at. The program is aware of each monitor's
// resolution; the functions for that exist from Windows 10 on and are looked up at run time
// (base/NewerWindowsCalls.h), so that the program still starts on older systems, where one
// resolution serves all screens.

#include <windows.h>

UINT WindowDpi(HWND window);

// The window size (outer bounds, at the origin) that gives the client size at that resolution.
SIZE WindowSizeForClient(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

// Messages about moving to a monitor with another resolution.
inline constexpr UINT DpiChangedMessage = 0x02E0;        // WM_DPICHANGED
inline constexpr UINT GetDpiScaledSizeMessage = 0x02E4;  // WM_GETDPISCALEDSIZE

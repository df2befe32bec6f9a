#pragma once
// The small button showing three dots that sits inside the right end of an edit-with-button
// control: window class "TRzControlButton". A click (mouse, or BM_CLICK) is reported to its
// parent as WM_COMMAND with BN_CLICKED and the button's identifier. Pressing the mouse button
// on it first moves the keyboard focus into the parent. Disabled, it shows a greyed glyph.

#include <windows.h>

// Registers the window class once per run.
void RegisterEllipsisButtonClass(HINSTANCE instance);

// Whether the system's visual styles draw this program's controls.
bool VisualStylesActive();

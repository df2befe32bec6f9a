#include "TaskWindows.h"

TaskWindowsDisabled::TaskWindowsDisabled() : activeWindow_(GetActiveWindow())
{
    // Collected first and disabled afterwards, so that disabling cannot change what is listed.
    disabled_.reserve(8);
    EnumThreadWindows(GetCurrentThreadId(), &TaskWindowsDisabled::CollectWindow, reinterpret_cast<LPARAM>(this));
    for (HWND window : disabled_) EnableWindow(window, FALSE);
}

TaskWindowsDisabled::~TaskWindowsDisabled()
{
    for (HWND window : disabled_)
        if (IsWindow(window)) EnableWindow(window, TRUE);
    if (activeWindow_ && IsWindow(activeWindow_)) SetActiveWindow(activeWindow_);
}

BOOL CALLBACK TaskWindowsDisabled::CollectWindow(HWND window, LPARAM self)
{
    auto& collector = *reinterpret_cast<TaskWindowsDisabled*>(self);
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
    try {
        collector.disabled_.push_back(window);
        return TRUE;
    } catch (...) {
        return FALSE;  // out of memory: the windows listed so far are disabled, the rest stay usable
    }
}

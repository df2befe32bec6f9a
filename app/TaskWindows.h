#pragma once
// While a box or dialog owned by the hidden application window is open, the program's other
// windows must not react: they are disabled for the lifetime of a TaskWindowsDisabled and
// enabled again afterwards, and the window that was active becomes active again.

#include <windows.h>

#include <vector>

class TaskWindowsDisabled {
public:
    TaskWindowsDisabled();
    ~TaskWindowsDisabled();
    TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
    TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK CollectWindow(HWND window, LPARAM self);

    HWND activeWindow_;
    std::vector<HWND> disabled_;
};

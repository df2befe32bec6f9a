#pragma once
// The open dialog OD: the system's explorer-style dialog for choosing one root archive. It
// remembers its own last confirmed choice for the next opening.

#include <windows.h>

#include <string>

class TOpenDialog {
public:
    // Shows the dialog modally, owned by owner, while the program's other windows are
    // disabled; once it has initialised, it is moved onto the monitor that shows
    // placementWindow. True when the user confirmed a file, whose full path is then FileName().
    bool Execute(HWND owner, HWND placementWindow);

    const std::wstring& FileName() const { return fileName_; }

private:
    static UINT_PTR CALLBACK HookProcedure(HWND hookDialog, UINT message, WPARAM wParam, LPARAM lParam);

    std::wstring fileName_;
};

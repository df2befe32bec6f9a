#pragma once
// An edit with a button: a standard single-line "Edit" control with an ellipsis button
// (EllipsisButton) embedded in its right end. A click on the button, or F4 without Shift,
// Ctrl or Alt while the edit has the focus, raises OnButtonClick. The button is named for
// screen readers by buttonName, and F4 is announced as its key.

#include <windows.h>

#include <functional>
#include <string>

class TRzButtonEdit {
public:
    TRzButtonEdit(HINSTANCE instance, HWND parent, int id, const std::wstring& buttonName);
    ~TRzButtonEdit();
    TRzButtonEdit(const TRzButtonEdit&) = delete;
    TRzButtonEdit& operator=(const TRzButtonEdit&) = delete;

    HWND Handle() const { return edit_; }

    std::wstring Text() const;
    void SetText(const std::wstring& text);

    // Places the edit in its parent's client area and sizes the button inside it.
    void SetBounds(const RECT& bounds, int buttonWidth);

    // The button-click event.
    std::function<void()> OnButtonClick;

private:
    static LRESULT CALLBACK EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR self);
    LRESULT HandleEditMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ButtonClick();
    void PlaceButton();

    HWND edit_;    // owned by the parent window
    HWND button_;  // owned by the edit
    int buttonWidth_ = 0;
};

#pragma once
// The boundary where an error raised by a handler ends. Windows calls the program back
// (window procedures, dialog hooks); no C++ exception may travel back into Windows, so every
// callback runs its work through one of these, and every error, of whatever kind, ends here
// in the application's default error display.

#include <windows.h>

#include <exception>
#include <utility>

// The application's default error display; never raises. Defined by the application
// (Application.cpp), not here: it shows the error through the one TApplication object while
// that exists (an error box owned by the application window, captioned with its title), and
// in an ownerless box before it does. So every window that runs its callbacks through this
// boundary depends on the application object, whichever file it is in.
void ShowEscapedError(std::exception_ptr error) noexcept;

// Runs an event handler; an error it raises is shown and goes no further.
template <class Handler>
void RunHandler(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ShowEscapedError(std::current_exception());
    }
}

// Runs the body of a window procedure; when it raises, the error is shown and the procedure
// answers onError.
template <class Body>
LRESULT RunWindowProcedure(Body&& body, LRESULT onError) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        ShowEscapedError(std::current_exception());
        return onError;
    }
}

// The window procedure of a window that belongs to an object: the object, given as the
// creation parameter, is kept with the window at WM_NCCREATE, and from then on every message
// goes to its handler through the boundary above. Messages before that (and after the
// handler has cleared the link) get Windows' default handling.
template <class Owner>
LRESULT RouteToOwner(LRESULT (Owner::*handler)(HWND, UINT, WPARAM, LPARAM), HWND window, UINT message, WPARAM wParam,
                     LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!owner) return DefWindowProcW(window, message, wParam, lParam);
    return RunWindowProcedure([&] { return (owner->*handler)(window, message, wParam, lParam); }, 0);
}

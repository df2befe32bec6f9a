#pragma once
// The boundary where an error raised by a handler ends. Windows calls the program back
// (window procedures, dialog hooks); no C++ exception may travel back into Windows, so every
// callback runs its work through one of these, and every error, of whatever kind, ends here
// in the application's default error display.

#include <windows.h>

#include <exception>
#include <utility>

// The application's default error display; never raises.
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

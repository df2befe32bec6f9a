#pragma once
// Failed Windows calls become the program's errors.

#include <windows.h>

// Raises Exception "<what> failed. <the system's description of the last error>".
[[noreturn]] void ThrowLastError(const char* what);

// Returns handle, or raises for the last error when it is null.
template <class Handle>
Handle CheckHandle(Handle handle, const char* what)
{
    if (!handle) ThrowLastError(what);
    return handle;
}

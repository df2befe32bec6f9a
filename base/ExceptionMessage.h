#pragma once
// The message of any error, as both front ends show it.

#include <exception>
#include <string>

// What is shown for errors that carry no message of their own.
inline constexpr char OutOfMemoryMessage[] = "Out of memory";
inline constexpr char UnknownErrorMessage[] = "Unknown error";

// The error's message (UTF-8): the program's errors carry their own; running out of memory
// and errors of unknown kind get the fixed texts above.
std::string ExceptionMessage(std::exception_ptr error);

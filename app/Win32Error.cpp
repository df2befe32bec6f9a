#include "Win32Error.h"

#include <string>

#include "streams/Exception.h"
#include "streams/SystemText.h"

void ThrowLastError(const char* what)
{
    const int code = LastSystemError();
    throw Exception(std::string(what) + " failed. " + SystemErrorText(code));
}

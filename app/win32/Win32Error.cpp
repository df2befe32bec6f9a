#include "Win32Error.h"

#include <string>

#include "base/Exception.h"
#include "base/SystemText.h"

void ThrowLastError(const char* what)
{
    const int code = LastSystemError();
    throw Exception(std::string(what) + " failed. " + SystemErrorText(code));
}

#include "ErrorText.h"

#include <new>

#include "app/Texts.h"

std::string WithFullStop(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

std::string ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return Texts::OutOfMemoryMessage;
    } catch (const std::exception& known) {
        return known.what();
    } catch (...) {
        return Texts::UnknownErrorMessage;
    }
}

std::string ErrorBoxText(std::exception_ptr error) { return WithFullStop(ExceptionMessage(error)); }

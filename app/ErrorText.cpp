#include "ErrorText.h"

#include "app/ErrorExplanation.h"
#include "base/ExceptionMessage.h"

std::string WithFullStop(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

std::string ErrorBoxText(std::exception_ptr error)
{
    return WithFullStop(ExceptionMessage(error)) + "\n\n" + ErrorExplanation(error);
}

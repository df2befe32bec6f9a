#include "ExceptionMessage.h"

#include <new>

std::string ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return OutOfMemoryMessage;
    } catch (const std::exception& known) {
        return known.what();
    } catch (...) {
        return UnknownErrorMessage;
    }
}

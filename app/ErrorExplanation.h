#pragma once
// What the error box says under an error's message, in Chinese: what happened and what to do.
// Which sentence an error gets follows from its type and the system's code it carries; what
// only the Unpack command knows about the archive's path it adds to the error itself
// (EArchivePathError).

#include <exception>

#include "base/Exception.h"

// The file-open error of an archive path that names no file at all: nothing was typed, or it
// names a folder. The system's code cannot tell these (an empty path is "path not found", and
// Windows calls a folder "access denied"); the message stays the file-open error's.
class EArchivePathError final : public EFOpenError {
public:
    enum class Named { Nothing, Folder };
    EArchivePathError(const EFOpenError& error, Named named) : EFOpenError(error), named_(named) {}
    Named WhatIsNamed() const { return named_; }

private:
    Named named_;
};

// The explanation of an error (one of the Texts::Explain... texts), for any error at all.
const char* ErrorExplanation(std::exception_ptr error);

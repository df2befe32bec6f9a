#include "ErrorExplanation.h"

#include <zlib.h>

#include <new>

#include "app/SystemErrorKind.h"
#include "app/Texts.h"
#include "extract/ImageIdentity.h"
#include "extract/UnpackMonitor.h"
#include "inflate/ZLibErrors.h"
#include "streams/FileErrors.h"

namespace {

// The archive could not be opened.
const char* OpenExplanation(int systemError)
{
    switch (KindOfSystemError(systemError)) {
    case SystemErrorKind::NotFound: return Texts::ExplainArchiveNotFound;
    case SystemErrorKind::AccessDenied: return Texts::ExplainArchiveNotReadable;
    case SystemErrorKind::InUse: return Texts::ExplainArchiveInUse;
    case SystemErrorKind::Unreachable: return Texts::ExplainArchiveUnreachable;
    case SystemErrorKind::OutOfMemory: return Texts::ExplainOutOfMemory;
    default: return Texts::ExplainArchiveNotOpened;
    }
}

// root.img (or its temporary file beside it) could not be created or could not take the new
// image's place. Without a code the file layer found the reason itself; the errors it names
// have types of their own, and whatever else it is, trying again is the way on.
const char* CreateExplanation(int systemError)
{
    if (systemError == 0) return Texts::ExplainImageNotFinished;
    switch (KindOfSystemError(systemError)) {
    case SystemErrorKind::InUse: return Texts::ExplainImageInUse;
    case SystemErrorKind::DiskFull:
    case SystemErrorKind::Unreachable: return Texts::ExplainDiskNotWritable;
    case SystemErrorKind::FileTooLarge: return Texts::ExplainImageTooLarge;
    case SystemErrorKind::OutOfMemory: return Texts::ExplainOutOfMemory;
    default: return Texts::ExplainImageFolderNotWritable;
    }
}

// Writing the image failed. Without a code the file took fewer bytes than it was given,
// which a full disk does.
const char* WriteExplanation(int systemError)
{
    switch (KindOfSystemError(systemError)) {
    case SystemErrorKind::FileTooLarge: return Texts::ExplainImageTooLarge;
    case SystemErrorKind::OutOfMemory: return Texts::ExplainOutOfMemory;
    default: return Texts::ExplainDiskNotWritable;
    }
}

// The code of a read error, where the file layer gives one; 0 for an archive that ended
// before the bytes it promised.
template <class ReadError>
int ReadErrorCode(const ReadError& error)
{
    if constexpr (requires { error.SystemError(); })
        return error.SystemError();
    else
        return 0;
}

const char* ReadExplanation(int systemError)
{
    if (systemError == 0) return Texts::ExplainArchiveDamaged;
    if (KindOfSystemError(systemError) == SystemErrorKind::OutOfMemory) return Texts::ExplainOutOfMemory;
    return Texts::ExplainArchiveUnreadable;
}

// The inflater's result codes: the data's fault, but for running out of memory and the two
// codes only a fault of the program gives.
const char* DecompressionExplanation(int resultCode)
{
    switch (resultCode) {
    case Z_MEM_ERROR: return Texts::ExplainOutOfMemory;
    case Z_STREAM_ERROR:
    case Z_VERSION_ERROR: return Texts::ExplainUnexpected;
    default: return Texts::ExplainArchiveDamaged;
    }
}

}  // namespace

const char* ErrorExplanation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EArchivePathError& pathError) {
        return pathError.WhatIsNamed() == EArchivePathError::Named::Nothing ? Texts::ExplainNoArchivePath
                                                                             : Texts::ExplainArchiveIsFolder;
    } catch (const EImageIsArchive&) {
        return Texts::ExplainImageIsArchive;
    } catch (const ETargetBusyError&) {
        return Texts::ExplainImageBusy;
    } catch (const EFOpenError& openError) {
        return OpenExplanation(openError.SystemError());
    } catch (const EFCreateError& createError) {
        return CreateExplanation(createError.SystemError());
    } catch (const EWriteError& writeError) {
        return WriteExplanation(writeError.SystemError());
    } catch (const EReadError& readError) {
        return ReadExplanation(ReadErrorCode(readError));
    } catch (const EOutOfMemoryStreamError&) {
        return Texts::ExplainOutOfMemory;
    } catch (const EZLibError& zlibError) {
        return DecompressionExplanation(zlibError.ResultCode);
    } catch (const EUnpackCancelled&) {
        return Texts::ExplainCancelled;
    } catch (const std::bad_alloc&) {
        return Texts::ExplainOutOfMemory;
    } catch (...) {
        return Texts::ExplainUnexpected;
    }
}

// Which explanation the error box gives under each error's message: by the error's type and
// the system's code it carries. The codes are each system's own; the kinds they fall into
// are what the explanations go by.

#include <gtest/gtest.h>

#include <zlib.h>

#include <new>
#include <string>

#include "app/ErrorExplanation.h"
#include "app/SystemErrorKind.h"
#include "app/Texts.h"
#include "extract/ImageIdentity.h"
#include "extract/UnpackMonitor.h"
#include "inflate/ZLibErrors.h"
#include "streams/FileErrors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

// One code of each kind, as this system gives it.
struct Codes {
    int notFound, pathNotFound, accessDenied, inUse, diskFull, tooLarge, unreachable, noMemory, unlisted;
};
#ifdef _WIN32
constexpr Codes codes{ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                      ERROR_DISK_FULL,      ERROR_FILE_TOO_LARGE, ERROR_NOT_READY,     ERROR_NOT_ENOUGH_MEMORY,
                      ERROR_INVALID_FUNCTION};
#else
constexpr Codes codes{ENOENT, ENOTDIR, EACCES, ETXTBSY, ENOSPC, EFBIG, EIO, ENOMEM, EINVAL};
#endif

TEST(SystemErrorKind, EachKindHasItsCodes)
{
    const std::pair<int, SystemErrorKind> cases[] = {
        {codes.notFound, SystemErrorKind::NotFound},        {codes.pathNotFound, SystemErrorKind::NotFound},
        {codes.accessDenied, SystemErrorKind::AccessDenied}, {codes.inUse, SystemErrorKind::InUse},
        {codes.diskFull, SystemErrorKind::DiskFull},        {codes.tooLarge, SystemErrorKind::FileTooLarge},
        {codes.unreachable, SystemErrorKind::Unreachable},  {codes.noMemory, SystemErrorKind::OutOfMemory},
        {codes.unlisted, SystemErrorKind::Other},           {0, SystemErrorKind::Other},
    };
    for (const auto& [code, kind] : cases) EXPECT_EQ(KindOfSystemError(code), kind) << code;
}

EFOpenError OpenError(int code) { return EFOpenError("Cannot open file \"x\". reason", code); }
EFCreateError CreateError(int code) { return EFCreateError("Cannot create file \"root.img\". reason", code); }

TEST(ErrorExplanation, EveryErrorGetsTheSentenceForWhatHappened)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* explanation;
    };
    const auto error = [](auto raised) { return std::make_exception_ptr(raised); };
    const Case cases[] = {
        // The archive cannot be opened.
        {"no path", error(EArchivePathError(OpenError(codes.pathNotFound), EArchivePathError::Named::Nothing)),
         Texts::ExplainNoArchivePath},
        {"a folder", error(EArchivePathError(OpenError(codes.accessDenied), EArchivePathError::Named::Folder)),
         Texts::ExplainArchiveIsFolder},
        {"no such file", error(OpenError(codes.notFound)), Texts::ExplainArchiveNotFound},
        {"no such folder", error(OpenError(codes.pathNotFound)), Texts::ExplainArchiveNotFound},
        {"may not read", error(OpenError(codes.accessDenied)), Texts::ExplainArchiveNotReadable},
        {"archive in use", error(OpenError(codes.inUse)), Texts::ExplainArchiveInUse},
        {"archive's disk gone", error(OpenError(codes.unreachable)), Texts::ExplainArchiveUnreachable},
        {"open without memory", error(OpenError(codes.noMemory)), Texts::ExplainOutOfMemory},
        {"open, other reason", error(OpenError(codes.unlisted)), Texts::ExplainArchiveNotOpened},
        // The archive is damaged or cut off.
        {"shorter than its header", error(EReadError()), Texts::ExplainArchiveDamaged},
        {"a read that failed", error(EReadError(codes.unreachable)), Texts::ExplainArchiveUnreadable},
        {"Data error", error(EZDecompressionError(Z_DATA_ERROR)), Texts::ExplainArchiveDamaged},
        {"Buffer error", error(EZDecompressionError(Z_BUF_ERROR)), Texts::ExplainArchiveDamaged},
        {"Need dictionary", error(EZDecompressionError(Z_NEED_DICT)), Texts::ExplainArchiveDamaged},
        {"Insufficient memory", error(EZDecompressionError(Z_MEM_ERROR)), Texts::ExplainOutOfMemory},
        {"Incompatible version", error(EZDecompressionError(Z_VERSION_ERROR)), Texts::ExplainUnexpected},
        {"Stream error", error(EZDecompressionError(Z_STREAM_ERROR)), Texts::ExplainUnexpected},
        // root.img cannot take the image.
        {"image is the archive", error(EImageIsArchive("root.img", "root.img")), Texts::ExplainImageIsArchive},
        {"another unpack", error(TargetBusyError("root.img")), Texts::ExplainImageBusy},
        {"image in use", error(CreateError(codes.inUse)), Texts::ExplainImageInUse},
        {"image held before the unpack", error(TargetHeldError("root.img", codes.inUse)), Texts::ExplainImageInUse},
        {"folder read-only", error(CreateError(codes.accessDenied)), Texts::ExplainImageFolderNotWritable},
        {"folder gone", error(CreateError(codes.pathNotFound)), Texts::ExplainImageFolderNotWritable},
        {"create, other reason", error(CreateError(codes.unlisted)), Texts::ExplainImageFolderNotWritable},
        {"no room to create", error(CreateError(codes.diskFull)), Texts::ExplainDiskNotWritable},
        {"temporary file lost", error(TemporaryFileLostError("root.img", ".kxu-1.tmp")),
         Texts::ExplainImageNotFinished},
        // Writing the image fails.
        {"Stream write error", error(EWriteError()), Texts::ExplainDiskNotWritable},
        {"disk full", error(EWriteError(codes.diskFull)), Texts::ExplainDiskNotWritable},
        {"disk removed", error(EWriteError(codes.unreachable)), Texts::ExplainDiskNotWritable},
        {"larger than FAT32 takes", error(EWriteError(codes.tooLarge)), Texts::ExplainImageTooLarge},
        // Whatever failed.
        {"memory stream", error(EOutOfMemoryStreamError()), Texts::ExplainOutOfMemory},
        {"bad_alloc", error(std::bad_alloc()), Texts::ExplainOutOfMemory},
        {"cancelled", error(EUnpackCancelled()), Texts::ExplainCancelled},
        {"our own other error", error(Exception("CreateWindowExW failed")), Texts::ExplainUnexpected},
        {"no exception class", error(42), Texts::ExplainUnexpected},
    };
    for (const Case& test : cases) EXPECT_STREQ(ErrorExplanation(test.error), test.explanation) << test.name;
}

}  // namespace

#include "ReplacementFile.h"

#include <string>

#include "FileErrors.h"
#include "FileSystem.h"

namespace {

// Two of the inflater's pieces per write halves the system calls. Larger pieces measured
// slower on images of gigabytes (more time in the kernel per byte), so it stays at that.
constexpr std::size_t writeBufferSize = 64 * 1024;

std::filesystem::path TemporaryName(const std::filesystem::path& target, unsigned attempt)
{
    std::filesystem::path name = target;
    name += ".";
    name += std::to_string(CurrentProcessNumber());
    name += "-";
    name += std::to_string(attempt);
    name += ".tmp";
    return name;
}

}  // namespace

TReplacementFile::TReplacementFile(std::filesystem::path target) : target_(std::move(target))
{
    constexpr unsigned attempts = 100;
    for (unsigned attempt = 0; !stream_; ++attempt) {
        const std::filesystem::path candidate = TemporaryName(target_, attempt);
        try {
            stream_ = std::make_unique<TFileStream>(candidate, FileMode::CreateNew);
            temporary_ = candidate;
        } catch (const EFCreateError& error) {
            // A leftover of another run may hold the name; anything else is the target's trouble.
            if (!IsAlreadyExistsError(error.SystemError()) || attempt + 1 == attempts)
                throw FileCreateError(target_, error.SystemError());
        }
    }
    try {
        buffer_ = std::make_unique<TWriteBuffer>(*stream_, writeBufferSize);
    } catch (...) {
        stream_.reset();
        RemoveFileQuietly(temporary_);
        throw;
    }
}

TReplacementFile::~TReplacementFile()
{
    if (committed_) return;
    buffer_.reset();  // what it still holds is dropped with the rest
    stream_.reset();
    RemoveFileQuietly(temporary_);
}

void TReplacementFile::Commit()
{
    buffer_->Flush();
    stream_->Close();
    MoveFileOver(temporary_, target_);
    committed_ = true;
}

#pragma once
// Writes the new content of a file into a temporary file beside it, and only on Commit puts
// it in the file's place in one atomic step. Until then the file keeps its old content, and
// a replacement that is abandoned (an error, no Commit) leaves no temporary file behind.

#include <filesystem>
#include <memory>

#include "FileStream.h"
#include "WriteBuffer.h"

class TReplacementFile {
public:
    // Creates the temporary file; raises the file-create error naming the target
    // when the target's folder takes no new file.
    explicit TReplacementFile(std::filesystem::path target);
    ~TReplacementFile();
    TReplacementFile(const TReplacementFile&) = delete;
    TReplacementFile& operator=(const TReplacementFile&) = delete;

    // The new content goes here, gathered into large writes (see TWriteBuffer).
    TStream& Stream() { return *buffer_; }

    // Closes the temporary file and moves it over the target. Raises the write error when
    // the data could not be stored, the file-create error naming the target when the target
    // cannot be replaced; either way the temporary file is removed.
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::unique_ptr<TFileStream> stream_;
    std::unique_ptr<TWriteBuffer> buffer_;
    bool committed_ = false;
};

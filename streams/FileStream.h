#pragma once
// A byte stream on a file, opened through the system's own file functions
// (CreateFileW on Windows, open elsewhere) with the sharing rule the caller names.

#include <cstdint>
#include <filesystem>

#include "Stream.h"

enum class FileMode {
    OpenReadShareRead,  // existing file, read only; others may read it but not write it
    Create,             // created or replaced and emptied; read and write; shared with no one
    CreateNew,          // created, and must not exist yet; read and write; shared with no one
    OpenWrite,          // existing file or device, written in place from its start, not emptied
                        // (a FIFO, a character device); others may read and write it
};

class TFileStream : public TStream {
public:
    // Raises the file-open error (open modes) or the file-create error (create modes).
    TFileStream(const std::filesystem::path& path, FileMode mode);
    // Takes over a file that is open already (a descriptor, or a HANDLE on Windows).
    explicit TFileStream(std::intptr_t handle) : handle_(handle) {}
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override;

    // Closes the file now; raises the write error when the system reports that
    // data could not be stored. Further use of the stream is an error.
    void Close();

    // The open file (a descriptor, or a HANDLE on Windows), for calls the stream does not make.
    std::intptr_t Handle() const { return handle_; }

private:
    std::intptr_t handle_;
};

#include "ReplacementFile.h"

namespace {

// Two of the inflater's pieces per write halves the system calls. Larger pieces measured
// slower on images of gigabytes (more time in the kernel per byte), so it stays at that.
constexpr std::size_t writeBufferSize = 64 * 1024;

}  // namespace

TReplacementFile::TReplacementFile(std::filesystem::path target)
    : file_(std::make_unique<TTemporaryFile>(std::move(target))),
      sparse_(std::make_unique<TSparseWriter>(file_->Stream())),
      buffer_(std::make_unique<TWriteBuffer>(*sparse_, writeBufferSize))
{
}

TReplacementFile::~TReplacementFile()
{
    buffer_.reset();  // what it still holds is dropped with the rest
    sparse_.reset();
    file_.reset();
}

void TReplacementFile::Commit()
{
    buffer_->Flush();
    sparse_->Finish();
    file_->Commit();
}

#include "ReplacementFile.h"

namespace {

// zlib's inflater (the 32-bit build's) hands on 32 KiB pieces: two of them per write halve
// the system calls. ISA-L's 256 KiB pieces and a copied payload's 64 KiB pieces are at least
// this large and go straight through. Larger buffers measured slower on images of gigabytes
// (more time in the kernel per byte).
constexpr std::size_t writeBufferSize = 64 * 1024;

}  // namespace

TReplacementFile::TReplacementFile(std::filesystem::path target)
    : file_(std::make_unique<TTemporaryFile>(std::move(target))),
      writeBehind_(std::make_unique<TWriteBehind>(file_->Stream())),
      sparse_(std::make_unique<TSparseWriter>(*writeBehind_)),
      buffer_(std::make_unique<TWriteBuffer>(*sparse_, writeBufferSize))
{
}

TReplacementFile::~TReplacementFile()
{
    buffer_.reset();  // what it still holds is dropped with the rest
    sparse_.reset();
    writeBehind_.reset();
    file_.reset();
}

void TReplacementFile::Commit(const std::function<void()>& beforeReplacing)
{
    buffer_->Flush();
    sparse_->Finish();
    writeBehind_->Finish();
    file_->Commit(beforeReplacing);
}

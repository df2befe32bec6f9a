#include "UnpackWorker.h"

TUnpackWorker::~TUnpackWorker()
{
    RequestStop();
    (void)Wait();
}

void TUnpackWorker::Start(TUnpackJob job, std::function<void()> onEnded)
{
    stop_ = false;
    payloadRead_ = 0;
    payloadSize_ = 0;
    error_ = nullptr;
    thread_ = std::thread([this, job = std::move(job), onEnded = std::move(onEnded)] { Run(job, onEnded); });
}

void TUnpackWorker::Run(const TUnpackJob& job, const std::function<void()>& onEnded) noexcept
{
    try {
        RunUnpackJob(job, this);
    } catch (...) {
        error_ = std::current_exception();
    }
    if (onEnded) onEnded();
}

TUnpackProgress TUnpackWorker::CurrentProgress() const
{
    TUnpackProgress progress;
    progress.payloadRead = payloadRead_;
    progress.payloadSize = payloadSize_;
    return progress;
}

void TUnpackWorker::Progress(const TUnpackProgress& progress)
{
    payloadSize_.store(progress.payloadSize, std::memory_order_relaxed);
    payloadRead_.store(progress.payloadRead, std::memory_order_relaxed);
}

std::exception_ptr TUnpackWorker::Wait()
{
    if (!thread_.joinable()) return nullptr;
    thread_.join();
    // The thread has ended: what it left is ours alone now.
    std::exception_ptr error = std::move(error_);
    error_ = nullptr;
    return error;
}

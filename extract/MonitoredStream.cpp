#include "MonitoredStream.h"

TProgressTracker::TProgressTracker(TUnpackMonitor& monitor, std::int64_t payloadSize) : monitor_(monitor)
{
    progress_.payloadSize = payloadSize;
}

void TProgressTracker::CheckStop()
{
    if (monitor_.StopRequested()) throw EUnpackCancelled();
}

// The inflater gives back what it did not use by seeking backwards, so progress is the
// furthest position reached, never a sum of reads.
void TProgressTracker::PayloadReachedTo(std::int64_t position)
{
    if (position <= progress_.payloadRead) return;
    progress_.payloadRead = position;
    monitor_.Progress(progress_);
}

void TProgressTracker::ImageReachedTo(std::int64_t position)
{
    if (position <= progress_.imageWritten) return;
    progress_.imageWritten = position;
    monitor_.Progress(progress_);
}

TMonitoredStream::TMonitoredStream(TStream& inner, TProgressTracker& tracker, Side side)
    : inner_(inner), tracker_(tracker), side_(side)
{
    position_ = inner_.Position();
}

std::size_t TMonitoredStream::Read(void* buffer, std::size_t count)
{
    tracker_.CheckStop();
    const std::size_t got = inner_.Read(buffer, count);
    position_ += static_cast<std::int64_t>(got);
    Reached();
    return got;
}

std::size_t TMonitoredStream::Write(const void* buffer, std::size_t count)
{
    tracker_.CheckStop();
    const std::size_t put = inner_.Write(buffer, count);
    position_ += static_cast<std::int64_t>(put);
    Reached();
    return put;
}

std::int64_t TMonitoredStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    position_ = inner_.Seek(offset, origin);
    return position_;
}

void TMonitoredStream::Reached()
{
    if (side_ == Side::Payload)
        tracker_.PayloadReachedTo(position_);
    else
        tracker_.ImageReachedTo(position_);
}

#include "MonitoredStream.h"

TProgressTracker::TProgressTracker(TUnpackMonitor& monitor, std::int64_t payloadSize) : monitor_(monitor)
{
    progress_.payloadSize = payloadSize;
}

void TProgressTracker::CheckStop() { ::CheckStop(&monitor_); }

// The inflater gives back what it did not use by seeking backwards, so progress is the
// furthest position reached, never a sum of reads.
void TProgressTracker::PayloadReachedTo(std::int64_t position)
{
    if (position <= progress_.payloadRead) return;
    progress_.payloadRead = position;
    monitor_.Progress(progress_);
}

// Told with the next read: a look at the payload's first bytes and a step back to its start is
// no news to the monitor, a start over after megabytes is.
void TProgressTracker::PayloadRestartedAt(std::int64_t position)
{
    if (position < progress_.payloadRead) progress_.payloadRead = position;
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
    // Unused input is given back by a step back from the current place; a move to a place
    // from the start is a start over.
    if (side_ == Side::Payload && origin == SeekOrigin::Begin) tracker_.PayloadRestartedAt(position_);
    return position_;
}

void TMonitoredStream::Reached()
{
    if (side_ == Side::Payload)
        tracker_.PayloadReachedTo(position_);
    else
        tracker_.ImageReachedTo(position_);
}

#pragma once
// Passes every call on to another stream, and tells a monitor about each read or write:
// one of these wraps the payload, one the image. A stop that the monitor asks for is
// raised as EUnpackCancelled before the next read or write.

#include "UnpackMonitor.h"
#include "streams/Stream.h"

// The progress both sides of one extraction add to, and the monitor it goes to.
class TProgressTracker {
public:
    TProgressTracker(TUnpackMonitor& monitor, std::int64_t payloadSize);

    void CheckStop();
    void PayloadReachedTo(std::int64_t position);
    // The payload is read again from an earlier place (a second inflater starts over after the
    // first gave up): the progress goes back there, so that it shows the work still to do.
    void PayloadRestartedAt(std::int64_t position);
    void ImageReachedTo(std::int64_t position);

private:
    TUnpackMonitor& monitor_;
    TUnpackProgress progress_;
};

class TMonitoredStream : public TStream {
public:
    enum class Side { Payload, Image };

    TMonitoredStream(TStream& inner, TProgressTracker& tracker, Side side);

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Size() override { return inner_.Size(); }

private:
    void Reached();

    TStream& inner_;
    TProgressTracker& tracker_;
    Side side_;
    std::int64_t position_ = 0;
};

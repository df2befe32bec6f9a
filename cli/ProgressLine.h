#pragma once
// The progress line on a terminal: one line, rewritten in place, that appears only when the
// unpack is not over within about a second, and is erased at the end.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "extract/UnpackMonitor.h"

// "  42%  1.5 GiB written  230.4 MiB/s  0:07 left": percent of the payload read, image bytes
// written, image bytes per second since the start, and the time left at the pace of this pass
// over the payload (secondsThisPass: since it was last read from an earlier place; a second
// inflater that starts over after the first gave up reads it again, often far slower).
std::string FormatProgress(const TUnpackProgress& progress, double secondsElapsed, double secondsThisPass);

class TProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    // write: where the line's text goes (standard error).
    explicit TProgressLine(std::function<void(std::string_view)> write);
    ~TProgressLine();  // erases the line
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Shows the progress, no sooner than a second after the start and then a few times a second.
    void Update(const TUnpackProgress& progress);
    // Removes the line, leaving the cursor where the line began.
    void Erase();

private:
    std::function<void(std::string_view)> write_;
    Clock::time_point start_;
    Clock::time_point passStart_;
    std::int64_t lastRead_ = 0;
    Clock::time_point shownAt_;
    std::size_t shownWidth_ = 0;
};

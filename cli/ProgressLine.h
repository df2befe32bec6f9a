#pragma once
// The progress line on a terminal: one line, rewritten in place, that appears only when the
// unpack is not over within about a second, and is erased at the end.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "extract/UnpackMonitor.h"

// "  42%  1.5 GiB written  230.4 MiB/s  0:07 left": percent of the payload read, image bytes
// written, image bytes per second and the time left at the pace so far.
std::string FormatProgress(const TUnpackProgress& progress, double secondsElapsed);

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
    Clock::time_point shownAt_;
    std::size_t shownWidth_ = 0;
};

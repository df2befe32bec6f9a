#include "ProgressLine.h"

#include <cstdio>

namespace {

constexpr auto firstShowing = std::chrono::seconds(1);
constexpr auto refreshEvery = std::chrono::milliseconds(250);

std::string Size(double bytes)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < std::size(units)) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

std::string Duration(double seconds)
{
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

double Seconds(std::chrono::steady_clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

std::string FormatProgress(const TUnpackProgress& progress, double secondsElapsed, double secondsThisPass)
{
    const double size = static_cast<double>(progress.payloadSize);
    const double read = static_cast<double>(progress.payloadRead);
    const int percent = size > 0 ? static_cast<int>(read * 100 / size) : 100;
    char head[16];
    std::snprintf(head, sizeof head, "%3d%%", percent);
    std::string line = std::string(head) + "  " + Size(static_cast<double>(progress.imageWritten)) + " written";
    if (secondsElapsed > 0) line += "  " + Size(static_cast<double>(progress.imageWritten) / secondsElapsed) + "/s";
    if (read > 0 && size > read) line += "  " + Duration(secondsThisPass * (size - read) / read) + " left";
    return line;
}

TProgressLine::TProgressLine(std::function<void(std::string_view)> write)
    : write_(std::move(write)), start_(Clock::now()), passStart_(start_)
{
}

TProgressLine::~TProgressLine() { Erase(); }

void TProgressLine::Update(const TUnpackProgress& progress)
{
    const Clock::time_point now = Clock::now();
    if (progress.payloadRead < lastRead_) passStart_ = now;  // read again from an earlier place
    lastRead_ = progress.payloadRead;
    if (now - start_ < firstShowing || (shownWidth_ > 0 && now - shownAt_ < refreshEvery)) return;
    std::string line(1, '\r');  // back to the line's start, over what it showed before
    line += FormatProgress(progress, Seconds(now - start_), Seconds(now - passStart_));
    const std::size_t width = line.size() - 1;
    if (width < shownWidth_) line.append(shownWidth_ - width, ' ');  // covers a longer line before
    write_(line);
    shownWidth_ = width;
    shownAt_ = now;
}

void TProgressLine::Erase()
{
    if (shownWidth_ == 0) return;
    std::string blank(shownWidth_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    write_(blank);
    shownWidth_ = 0;
}

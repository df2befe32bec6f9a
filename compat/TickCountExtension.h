#pragma once

#include <atomic>
#include <cstdint>

// A millisecond count of 64 bits made from a 32-bit one that wraps every 49.7 days, as
// GetTickCount gives it on Windows XP, which has no GetTickCount64. The count starts where the
// first reading is and never goes back. A wrap is noticed by the first reading after it, so it
// is missed only when no reading is taken for 49.7 days (the count then falls 49.7 days behind;
// the timed waits that use it never wait that long between two readings).
class TTickCountExtension {
public:
    // The 64-bit count for a fresh reading of the 32-bit one. read() may be called more than
    // once: again whenever another thread moved the count meanwhile.
    template <class Read>
    std::uint64_t Extend(Read read) noexcept
    {
        std::uint64_t last = last_.load();
        for (;;) {
            // The reading is taken after the last count was loaded, so it is never older than
            // the reading that count came from: a smaller value means the counter wrapped, not
            // that two threads' readings crossed.
            const std::uint32_t now = read();
            const std::uint64_t next = Advance(last, now);
            if (next == last || last_.compare_exchange_weak(last, next)) return next;
        }
    }

    // The count at a reading taken after the one that gave `last`, within 49.7 days of it.
    static constexpr std::uint64_t Advance(std::uint64_t last, std::uint32_t now) noexcept
    {
        // The unsigned difference of the 32-bit values is the time elapsed, across a wrap too.
        return last + static_cast<std::uint32_t>(now - static_cast<std::uint32_t>(last));
    }

private:
    std::atomic<std::uint64_t> last_{0};
};

// The 64-bit tick count made from the 32-bit one (what Windows XP offers): it follows the
// counter across its wrap every 49.7 days, and threads reading at once never make it jump.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "compat/TickCountExtension.h"

TEST(TickCountExtension, AdvancesByTheTimeElapsedAcrossWraps)
{
    struct Case {
        std::uint64_t last;
        std::uint32_t now;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1000, 1000, 1000},
        {1000, 2500, 2500},
        {0xFFFF'FFF0, 0xFFFF'FFFF, 0xFFFF'FFFF},
        {0xFFFF'FFF0, 0x10, 0x1'0000'0010},                // the first wrap
        {0x2'FFFF'FFFF, 0, 0x3'0000'0000},                // a later one, to the very millisecond
        {0x5'0000'0005, 0x10, 0x5'0000'0010},             // in a later round, without a wrap
        {0x5'0000'0010, 0x0F, 0x6'0000'000F},             // a full round less a millisecond
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTickCountExtension::Advance(c.last, c.now), c.expected) << std::hex << c.last << " then " << c.now;
}

TEST(TickCountExtension, FollowsTheCounterThroughAWrap)
{
    TTickCountExtension count;
    const std::uint32_t readings[] = {5, 0x8000'0000, 0xFFFF'FFFF, 3, 3, 0x7FFF'FFFF, 1};
    const std::uint64_t expected[] = {5, 0x8000'0000, 0xFFFF'FFFF, 0x1'0000'0003, 0x1'0000'0003, 0x1'7FFF'FFFF,
                                      0x2'0000'0001};
    for (std::size_t i = 0; i < std::size(readings); ++i)
        EXPECT_EQ(count.Extend([&] { return readings[i]; }), expected[i]) << "reading " << i;
}

// Each reading takes the next millisecond of a shared clock that crosses the wrap while the
// threads read it; every result must be the clock's true 64-bit value at that reading. A
// reading taken before the last count was loaded would, when another thread stored a later one
// meanwhile, look like a wrap and put the count 49.7 days ahead.
TEST(TickCountExtension, ThreadsReadingAtOnceGetTheTrueCount)
{
    constexpr int threadCount = 4;
    constexpr int readsPerThread = 50'000;
    TTickCountExtension count;
    std::atomic<std::uint64_t> clock{0xFFFF'FFFFull - threadCount * readsPerThread / 2};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < readsPerThread; ++i) {
                std::uint64_t truth = 0;
                const std::uint64_t counted = count.Extend([&] {
                    truth = clock.fetch_add(1);
                    // Now and then another thread gets to store a later count in between.
                    if (truth % 16 == 0) std::this_thread::yield();
                    return static_cast<std::uint32_t>(truth);
                });
                if (counted != truth) ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_GT(clock.load(), 0xFFFF'FFFFull) << "the clock did not cross the wrap";
    EXPECT_EQ(wrong.load(), 0);
}

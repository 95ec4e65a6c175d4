// The memory arena: reservation, block sizes, the 0x7FFEF limit and failures that change nothing.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/test_machine.h"

namespace {

std::uint16_t header(std::uint16_t paragraph)
{
    return peek16(paragraph, 14);
}

TEST(Arena, ReservationGrantsAtMostWhatIsFree)
{
    struct Case {
        std::uint16_t free, requested, keep, want;
    };
    const Case cases[] = {
        {24200, 24200, 0, 24200}, {24199, 24200, 0, 24199}, {30000, 24200, 0, 24200},
        {5000, 2, 0, 0},          {5000, 3, 0, 3},          {2, 24200, 0, 0},
        {100, 200, 99, 1 * 0},    {100, 200, 100, 0},       {100, 200, 50, 50},
    };
    for (const Case& c : cases) {
        TestMachine m({.free_paragraphs = c.free});
        const std::uint16_t granted = arena_reserve(c.requested, c.keep);
        EXPECT_EQ(granted, c.want)
            << c.free << " free, " << c.requested << " asked, " << c.keep << " kept";
        EXPECT_EQ(arena.size, c.want);
        if (granted) {
            EXPECT_EQ(arena.base, program_image_end());
            // The program's block now ends at the arena's end.
            EXPECT_EQ(read_block_size(dos_program_prefix()),
                      arena.base + granted - dos_program_prefix());
        } else {
            // The block was shrunk to the program before the request was judged, and no
            // allocation is served.
            EXPECT_EQ(read_block_size(dos_program_prefix()),
                      program_image_end() - dos_program_prefix())
                << c.free << " free, " << c.requested << " asked, " << c.keep << " kept";
            EXPECT_FALSE(arena_alloc(0));
        }
    }
}

TEST(Arena, AFailedReservationLeavesNoArena)
{
    // A second reservation that fails takes the first arena away: size goes to 0 first.
    for (const std::uint16_t keep : {0, 0x8EFF}) {
        TestMachine m;
        ASSERT_EQ(arena_reserve(100, 0), 100);
        ASSERT_TRUE(arena_alloc(0));
        EXPECT_EQ(arena_reserve(keep == 0 ? 2 : 100, keep), 0) << keep;
        EXPECT_EQ(arena.size, 0) << keep;
        EXPECT_FALSE(arena_alloc(0)) << keep;
    }
}

TEST(Arena, StartUpReservationIsOneFreeBlockAndTheEndMarker)
{
    TestMachine m;
    ASSERT_EQ(arena_reserve(24200, 0), 24200);
    EXPECT_EQ(header(arena.base), 24199);
    EXPECT_EQ(header(arena.base + 24199), 0);
    EXPECT_EQ(arena.rover, arena.base);
}

TEST(Arena, RequestSizesInParagraphs)
{
    struct Case {
        std::uint32_t bytes;
        std::uint16_t paragraphs;
    };
    const Case cases[] = {{0, 1},        {14, 1},       {15, 2},
                          {30, 2},       {31, 3},       {64000, 4001},
                          {65535, 4097}, {65536, 4097}, {0x7FFEF - 1, 0x7FFF}};
    for (const Case& c : cases) {
        TestMachine m({.free_paragraphs = 0x8EFF});
        ASSERT_EQ(arena_reserve(0x8EFF, 0), 0x8EFF);
        const auto p = arena_alloc(c.bytes);
        ASSERT_TRUE(p) << c.bytes;
        EXPECT_EQ(*p, arena.base + 1);
        EXPECT_EQ(header(arena.base), c.paragraphs | 0x8000) << c.bytes;
        EXPECT_EQ(arena.rover, arena.base + c.paragraphs);
    }
}

TEST(Arena, RefusesTooLargeAndAbsentArena)
{
    TestMachine m;
    EXPECT_FALSE(arena_alloc(0)) << "no arena before the reservation";
    ASSERT_EQ(arena_reserve(24200, 0), 24200);
    EXPECT_FALSE(arena_alloc(0x7FFEF));
    EXPECT_FALSE(arena_alloc(0xFFFFFFFF));
    EXPECT_EQ(header(arena.base), 24199) << "a refused request changes nothing";
}

TEST(Arena, BlocksFollowEachOtherAndATooLargeRequestChangesNothing)
{
    TestMachine m;
    ASSERT_EQ(arena_reserve(100, 0), 100);    // one free block of 99
    const auto a = arena_alloc(16 * 10 - 2);  // exactly 10 paragraphs
    const auto b = arena_alloc(0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, arena.base + 1);
    EXPECT_EQ(*b, arena.base + 11);
    const std::uint16_t tail = arena.rover;
    EXPECT_EQ(header(tail), 88);
    EXPECT_FALSE(arena_alloc(16 * 89 - 2)) << "one paragraph more than the tail block";
    EXPECT_EQ(header(tail), 88);
    EXPECT_EQ(arena.rover, tail);
    const auto c = arena_alloc(16 * 88 - 2);  // the whole tail: nothing split off
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, tail + 1);
    EXPECT_EQ(header(tail), 88 | 0x8000);
    EXPECT_EQ(header(arena.rover), 0) << "the rover reaches the end marker";
    EXPECT_FALSE(arena_alloc(0));
}

TEST(Arena, LargeReservationIsLaidOutInBlocksOfAtMost0x7FFF)
{
    TestMachine m({.free_paragraphs = 0x8EFF});
    ASSERT_EQ(arena_reserve(0x8EFF, 0), 0x8EFF);
    EXPECT_EQ(header(arena.base), 0x7FFF);
    EXPECT_EQ(header(arena.base + 0x7FFF), 0x8EFF - 1 - 0x7FFF);
    EXPECT_EQ(header(arena.base + 0x8EFF - 1), 0);
    // A block needs at most 0x7FFF paragraphs; it takes the first block whole.
    ASSERT_TRUE(arena_alloc(0x7FFEF - 1));
    // The first block is used up; the next request is served from the second.
    const auto p = arena_alloc(100);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, arena.base + 0x7FFF + 1);
}

TEST(Arena, FirstFitStepsPastShortFreeBlocks)
{
    TestMachine m({.free_paragraphs = 0x8EFF});
    ASSERT_EQ(arena_reserve(0x8EFF, 0), 0x8EFF);
    // The first block (0x7FFF) is too short for nothing here, so fill it but for 5 paragraphs.
    ASSERT_TRUE(arena_alloc(16 * (0x7FFF - 5) - 2));
    const std::uint16_t short_block = arena.rover;
    EXPECT_EQ(header(short_block), 5);
    const auto big = arena_alloc(16 * 6 - 2);  // 6 paragraphs: steps past the free 5
    ASSERT_TRUE(big);
    EXPECT_EQ(*big, arena.base + 0x7FFF + 1);
    EXPECT_EQ(arena.rover, short_block) << "the rover stays on the first block that may be free";
    const auto small = arena_alloc(16 * 5 - 2);
    ASSERT_TRUE(small);
    EXPECT_EQ(*small, short_block + 1);
}

}  // namespace

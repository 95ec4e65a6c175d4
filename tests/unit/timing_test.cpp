// Delays on the timer count and the tick count, tone divisors, and the random generator,
// measured on the machine's clock in virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "platform/timer.h"
#include "support/test_machine.h"
#include "support/timing.h"

namespace {

// Clocks that delay_ms lasts: whole cycles of 32,768 clocks, then rest count steps at 2 a
// clock.
std::uint64_t delay_ms_clocks(std::uint32_t ms)
{
    const std::uint32_t total = ms * 1193;
    return std::uint64_t{total / 0x8000} * 32768 + (total % 0x8000) / 2;
}

std::uint64_t timed_delay_ms(TestMachine& m, std::uint16_t ms)
{
    const std::uint64_t before = m->now();
    delay_ms(ms);
    return m->now() - before;
}

TestMachineOptions starting_at_tick(std::uint32_t ticks)
{
    TestMachineOptions o;
    o.start_ticks = ticks;
    return o;
}

}  // namespace

TEST(DelayMs, LastsWhatThePcTimerMadeItLast)
{
    // Asked, then what it lasts in clocks. Each timer read costs a clock of virtual time,
    // so the wait ends within a read or two of the count reaching its target.
    struct Case {
        std::uint16_t ms;
        std::uint64_t clocks;
    };
    const Case cases[] = {{1, 596},     {2, 1'193},     {13, 7'754},
                          {20, 11'930}, {450, 530'569}, {1'000, 1'186'324}};
    // Where in the count's cycle the delay starts: near the top, with the count far above
    // every rest; with the count below the rest of most rows (their target lies past the
    // next wrap); at the bottom of the count; and a few cycles on.
    const std::uint64_t starts[] = {1'000, 30'000, 32'765, 32'768 * 3 + 7};
    for (const auto& c : cases) {
        ASSERT_EQ(delay_ms_clocks(c.ms), c.clocks) << c.ms;
        for (const std::uint64_t start : starts) {
            TestMachine m;
            m->clock().advance_to(start);
            const std::uint64_t lasted = timed_delay_ms(m, c.ms);
            EXPECT_GE(lasted, c.clocks) << c.ms << " ms from clock " << start;
            EXPECT_LE(lasted, c.clocks + 3) << c.ms << " ms from clock " << start;
        }
    }
}

TEST(DelayMs, StartReadOnTheWrapMissesThatWrap)
{
    // The first read sees the count at 0 and the loop's first read sees it wrapped to
    // 65,534; that is not above the loop's starting "previous" of 0xFFFF, so the wrap is
    // not counted and the delay lasts one cycle more, as it did on the PC when its first
    // read fell on the wrap.
    for (const std::uint16_t ms : {1, 20, 1'000}) {
        TestMachine m;
        m->clock().advance_to(32'767);  // the start read, one clock on, sees 0
        const std::uint64_t lasted = timed_delay_ms(m, ms);
        EXPECT_GE(lasted, delay_ms_clocks(ms) + 32'768) << ms;
        EXPECT_LE(lasted, delay_ms_clocks(ms) + 32'768 + 3) << ms;
    }
}

TEST(DelayMs, EveryStartingCountGivesTheSameLength)
{
    // Start the same delays from every 97th clock of a cycle: whether the target lies in
    // this cycle or past the next wrap, the length does not change (the start on the wrap
    // itself is the case above; 97 never lands on it here).
    for (const std::uint16_t ms : {2, 20, 28, 29, 56}) {
        for (std::uint64_t start = 5; start < 32768 + 5; start += 97) {
            TestMachine m;
            m->clock().advance_to(start);
            const std::uint64_t lasted = timed_delay_ms(m, ms);
            ASSERT_GE(lasted, delay_ms_clocks(ms)) << ms << " ms from clock " << start;
            ASSERT_LE(lasted, delay_ms_clocks(ms) + 3) << ms << " ms from clock " << start;
        }
    }
}

TEST(DelayMs, ZeroReturnsAtOnce)
{
    TestMachine m;
    m->clock().advance_to(12'345);
    EXPECT_LE(timed_delay_ms(m, 0), 3u);
}

TEST(DelayTicks, EndsOnTheTicksThChangeOfTheCount)
{
    // Hundredths asked, then the ticks waited: min(n + 6, 65,535) x 182 / 1000.
    struct Case {
        std::uint16_t hundredths;
        std::uint32_t ticks;
    };
    const Case cases[] = {{0, 1}, {4, 1}, {5, 2}, {10, 2}, {20, 4}, {49, 10}, {50, 10}};
    // Start just after a tick, in the middle of one, and just before the next (the first
    // read, a clock on, still sees the old count).
    const std::uint64_t offsets[] = {1, 30'000, 65'534};
    for (const auto& c : cases) {
        for (const std::uint64_t offset : offsets) {
            TestMachine m(starting_at_tick(1'000));
            m->clock().advance_to(65'536 * 7 + offset);
            const std::uint32_t first = m->timer.bios_ticks(m->now());
            delay_ticks(c.hundredths);
            const std::uint64_t end = m->now();
            EXPECT_EQ(m->timer.bios_ticks(end), first + c.ticks)
                << c.hundredths << " from offset " << offset;
            // The read that saw the change came at most a read or two after the boundary.
            EXPECT_LE(end % 65'536, 2u) << c.hundredths << " from offset " << offset;
        }
    }
}

TEST(DelayTicks, LongestWaitIsCappedAtSixtyFiveThousandFiveHundredThirtyFive)
{
    // 65,535 + 6 would overflow 16 bits; the sum is capped, giving 11,927 ticks (a sum
    // left uncapped gives 11,928, one wrapped in 16 bits gives 0).
    TestMachine m;
    m->clock().advance_to(100);
    delay_ticks(65'535);
    EXPECT_EQ(m->timer.bios_ticks(m->now()), 11'927u);
}

TEST(StartTone, DivisorFromTheFrequency)
{
    // Below 20 Hz the divisor is 0, which the timer counts as 65,536.
    struct Case {
        std::uint16_t hz;
        std::uint32_t divisor;
    };
    const Case cases[] = {{0, 65'536},  {1, 65'536},  {19, 65'536}, {20, 59'659},
                          {300, 3'977}, {2'000, 596}, {14'999, 79}, {65'535, 18}};
    TestMachine m;
    for (const auto& c : cases) {
        start_tone(c.hz);
        EXPECT_TRUE(m->timer.speaker_on()) << c.hz;
        EXPECT_EQ(m->timer.channel2_divisor(), c.divisor) << c.hz;
        speaker_off();
    }
    // Each tone is one "on" in the timeline with its divisor, each followed by an "off".
    const auto events = m->speaker.all();
    ASSERT_EQ(events.size(), 2 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(events[2 * i].on);
        EXPECT_EQ(events[2 * i].divisor, cases[i].divisor) << cases[i].hz;
        EXPECT_FALSE(events[2 * i + 1].on);
    }
}

TEST(Tones, SpeakerIsOffAfterEveryToneAndTheToneLastsItsDelay)
{
    struct Case {
        const char* what;
        void (*play)();
        std::uint32_t divisor;
        std::uint64_t min_clocks, max_clocks;
    };
    const Case cases[] = {
        {"tone_ms(2000, 20)", [] { tone_ms(2000, 20); }, 596, 11'930, 11'940},
        {"tone_ms(300, 13)", [] { tone_ms(300, 13); }, 3'977, 7'754, 7'764},
        {"tone_ms(10, 1)", [] { tone_ms(10, 1); }, 65'536, 596, 606},
        {"tone_ticks(900, 10)", [] { tone_ticks(900, 10); }, 1'325, 65'536, 131'072 + 10},
        {"tone_ticks(3024, 0)", [] { tone_ticks(3024, 0); }, 394, 1, 65'536 + 10},
    };
    for (const auto& c : cases) {
        TestMachine m;
        m->clock().advance_to(40'000);
        c.play();
        EXPECT_FALSE(m->timer.speaker_on()) << c.what;
        const auto events = m->speaker.all();
        ASSERT_EQ(events.size(), 2u) << c.what;
        EXPECT_TRUE(events[0].on);
        EXPECT_EQ(events[0].divisor, c.divisor) << c.what;
        EXPECT_FALSE(events[1].on);
        const std::uint64_t lasted = events[1].clock - events[0].clock;
        EXPECT_GE(lasted, c.min_clocks) << c.what;
        EXPECT_LE(lasted, c.max_clocks) << c.what;
    }
}

TEST(Random, SequenceFromSeedOne)
{
    TestMachine m;
    random_seed = 1;
    const std::uint16_t raw[] = {0x278D, 0xFB53, 0x59EB, 0xD369};
    for (const auto want : raw) EXPECT_EQ(random16(), want);

    random_seed = 1;
    const std::uint16_t below[] = {10'125, 4'339, 8'019, 9'121};
    for (const auto want : below) EXPECT_EQ(random_below(15'000), want);

    // A bound of 0 gives the raw value; a bound of 1 always 0.
    random_seed = 1;
    EXPECT_EQ(random_below(0), 0x278D);
    EXPECT_EQ(random_below(1), 0);
    EXPECT_EQ(random_seed, 0x278DDE6Du * 0x278DDE6Du);
}

TEST(Random, SeedIsTheTickCountMadeOdd)
{
    struct Case {
        std::uint32_t ticks;
        std::uint32_t seed;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {0x0009'A5E0, 0x0009'A5E1}, {0xFFFF'FFFF, 0xFFFF'FFFF}};
    for (const auto& c : cases) {
        TestMachine m(starting_at_tick(c.ticks));
        seed_random();
        EXPECT_EQ(random_seed, c.seed) << c.ticks;
    }
    // The count it reads is the current one.
    TestMachine m(starting_at_tick(10));
    m->clock().advance_to(65'536 * 5 + 3);
    seed_random();
    EXPECT_EQ(random_seed, 15u);
}

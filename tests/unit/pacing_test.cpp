// Real-time pacing of the timer polls: a delay's tight poll may sleep, by no more than its
// timing allows; a loop that polls the keyboard or the mouse between its timer reads (the
// name field's blinking cursor) is waiting for input and never sleeps there.
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/machine/pacing.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "support/test_machine.h"

namespace {

const int machine_tag = 0;
const void* const m = &machine_tag;

TEST(Pacing, ATickDelaySleepsFromItsThirdReadUntilJustBeforeTheTick)
{
    PollRun run;
    const std::uint64_t t = 10 * 65'536 + 1'000;  // early in tick 10
    EXPECT_EQ(tick_read_sleep(run, m, t, 10, 0), 0u) << "the delay's reference read";
    EXPECT_EQ(tick_read_sleep(run, m, t + 1, 10, 0), 0u);
    const std::uint64_t sleep = tick_read_sleep(run, m, t + 2, 10, 0);
    EXPECT_EQ(sleep, 11 * 65'536 - (t + 2) - pace_tick_margin_clocks);
    // Within the margin before the tick it spins.
    run.last = 11 * 65'536 - pace_tick_margin_clocks + 1;
    EXPECT_EQ(tick_read_sleep(run, m, run.last, 10, 0), 0u);
}

TEST(Pacing, TimerReadsWithInputPollsBetweenNeverSleep)
{
    // The name field: a tick read, a key poll, a tick read, ... for a whole tick.
    PollRun ticks;
    std::uint64_t polls = 0;
    for (std::uint64_t t = 65'536; t < 2 * 65'536; t += 20, ++polls)
        ASSERT_EQ(tick_read_sleep(ticks, m, t, 1, polls), 0u) << "at clock " << t;
    // The same with the count reads, long past the spin time, in silence.
    PollRun counts;
    polls = 0;
    for (std::uint64_t t = 0; t < 4 * pace_count_spin_clocks; t += 20, ++polls)
        ASSERT_EQ(count_read_sleep(counts, m, t, false, 0, polls), 0u) << "at clock " << t;
}

TEST(Pacing, ACountDelaySleepsOnlyAfterFiveMillisecondsOfUnchangedSilence)
{
    struct Case {
        const char* what;
        bool speaker_on;
        std::uint64_t gap_at;     // a break in the run at this clock (0: none)
        std::uint64_t change_at;  // a speaker change at this clock (0: none)
        bool sleeps;
    };
    const std::uint64_t spin = pace_count_spin_clocks;
    const Case cases[] = {
        {"a silent delay", false, 0, 0, true},
        {"a tone", true, 0, 0, false},
        {"a silent delay broken by a gap", false, spin - 100, 0, false},
        // A sound's short silences between its tones: each change starts the allowance again.
        {"silence since a speaker change under 5 ms ago", false, 0, spin - 100, false},
        {"silence since a speaker change 5 ms ago", false, 0, 10, true},
    };
    for (const Case& c : cases) {
        PollRun run;
        std::uint64_t slept = 0;
        const std::uint64_t from = 1'000;  // far from the count's wrap
        for (std::uint64_t t = 0; t <= spin + 20; t += 10) {
            const std::uint64_t at =
                from + (c.gap_at && t >= c.gap_at ? t + pace_tight_gap_clocks + 1 : t);
            const std::uint64_t changes = c.change_at && t >= c.change_at ? 1 : 0;
            slept = count_read_sleep(run, m, at, c.speaker_on, changes, 0);
        }
        EXPECT_EQ(slept, c.sleeps ? pace_count_slice_clocks : 0u) << c.what;
    }
}

TEST(Pacing, ACountSleepEndsWellBeforeTheCountWraps)
{
    // After the allowance, at clocks before the next wrap: the sleep, at most the slice,
    // ends at least the margin before the wrap.
    const std::uint64_t wrap = 40 * count_period_clocks;
    for (const std::uint64_t before : {1u, 300u, 596u, 597u, 700u, 894u, 895u, 5'000u}) {
        PollRun run;
        const std::uint64_t at = wrap - before;
        for (std::uint64_t t = at - pace_count_spin_clocks - 20; t < at; t += 10)
            count_read_sleep(run, m, t, false, 0, 0);
        const std::uint64_t slept = count_read_sleep(run, m, at, false, 0, 0);
        EXPECT_LE(slept, pace_count_slice_clocks) << before;
        if (before <= pace_count_wrap_margin_clocks)
            EXPECT_EQ(slept, 0u) << before;
        else
            EXPECT_EQ(slept,
                      std::min(pace_count_slice_clocks, before - pace_count_wrap_margin_clocks))
                << before;
    }
}

TEST(Pacing, TheMachineCountsTheProgramsInputPolls)
{
    TestMachine tm;
    const std::uint64_t before = tm->input_polls();
    key_poll();
    mouse_state();
    read_ticks();
    EXPECT_EQ(tm->input_polls(), before + 2);
}

}  // namespace

// platform/machine/pacing.h — in real time, how long a timer read may sleep before it reads.
//
// The program's delays are busy polls of the tick count and of channel 0. So that a long
// delay does not spin a host core, a read that is part of a tight polling run may sleep
// first, by no more than timing needs. A run is broken by a gap between reads and by an
// input poll between them: a loop that also polls the mouse or the keyboard (the name
// field's blinking cursor) is waiting for input, not delaying, and must never sleep here.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/machine/clock.h"

// Reads closer together than this are one polling run.
constexpr std::uint64_t pace_tight_gap_clocks = clocks_from_ms(1) / 10;
// A count poll sleeps only after it has run this long with the speaker off all along and no
// speaker change; so every tone and every silence of a sound effect spins, as on the PC.
constexpr std::uint64_t pace_count_spin_clocks = clocks_from_ms(5);
// A tick poll wakes this long before the tick changes and spins the rest.
constexpr std::uint64_t pace_tick_margin_clocks = clocks_from_ms(1) / 2;
// What one count-poll sleep lasts at most, in clocks (about 250 us).
constexpr std::uint64_t pace_count_slice_clocks = clocks_from_ms(1) / 4;
// A count-poll sleep ends at least this long before the count wraps, so that a delay's
// reads see every wrap (a wrap slept over would cost the delay a whole count cycle).
constexpr std::uint64_t pace_count_wrap_margin_clocks = clocks_from_ms(1) / 2;

// A run of reads, each within pace_tight_gap_clocks of the one before, with no input poll
// between.
struct PollRun {
    const void* machine = nullptr;
    std::uint64_t first = 0, last = 0;  // machine clocks of the run's first and latest read
    std::uint64_t input_polls = 0;      // the machine's input-poll count at the latest read
    std::uint64_t speaker_changes = 0;  // count runs: the machine's speaker changes so far
    std::uint32_t value = 0;            // tick runs: the tick count the run has seen
    int reads = 0;                      // tick runs: reads in a row that saw it

    bool continues(const void* m, std::uint64_t now, std::uint64_t polls) const
    {
        return machine == m && polls == input_polls && now >= last &&
               now - last <= pace_tight_gap_clocks;
    }
};

// Clocks a tick read at `now` (seeing `ticks`) may sleep. delay_ticks reads the count once
// as its reference, then polls until it changes: only a read that is at least the third in
// a row to see the same count is surely one of the polls, and waking a little before the
// change keeps the delay's end exact. The caller sets run.last once it has slept.
inline std::uint64_t tick_read_sleep(PollRun& run, const void* m, std::uint64_t now,
                                     std::uint32_t ticks, std::uint64_t input_polls)
{
    if (run.continues(m, now, input_polls) && ticks == run.value) {
        ++run.reads;
    } else {
        run.value = ticks;
        run.reads = 1;
    }
    run.machine = m;
    run.input_polls = input_polls;
    run.last = now;
    if (run.reads < 3) return 0;
    const std::uint64_t next_tick = (now / 65'536 + 1) * 65'536;
    return next_tick - now > pace_tick_margin_clocks ? next_tick - now - pace_tick_margin_clocks
                                                     : 0;
}

// Clocks a count read at `now` may sleep: a count poll cannot know its target, so it sleeps
// a short slice at a time, only once it has spun for a while in silence (the allowance
// starts again at a break in the run, a speaker change or the speaker on), and never across
// or close to the count's next wrap. The caller sets run.last once it has slept.
inline std::uint64_t count_read_sleep(PollRun& run, const void* m, std::uint64_t now,
                                      bool speaker_on, std::uint64_t speaker_changes,
                                      std::uint64_t input_polls)
{
    if (!run.continues(m, now, input_polls) || speaker_on || speaker_changes != run.speaker_changes)
        run.first = now;
    run.machine = m;
    run.input_polls = input_polls;
    run.speaker_changes = speaker_changes;
    run.last = now;
    if (now - run.first < pace_count_spin_clocks) return 0;
    const std::uint64_t to_wrap = count_period_clocks - now % count_period_clocks;
    if (to_wrap <= pace_count_wrap_margin_clocks) return 0;
    return std::min(pace_count_slice_clocks, to_wrap - pace_count_wrap_margin_clocks);
}

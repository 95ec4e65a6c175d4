// Passes of a pure polling loop skipped in virtual time: a loop sees every input change
// and every tick at the same clock, and ends at the same clock, as when every pass runs.
// The same for the reads of a count delay and of a retrace wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "support/test_machine.h"
#include "support/timing.h"

namespace {

struct InputEvent {
    std::uint64_t clock;
    enum { move, press, release, key } what;
    std::uint16_t value = 0;
};

// Applies the events as the clock reaches them; with skipping allowed it says when the
// next one is due, as the headless runner does, else it asks to see every call.
class EventPlayer final : public Frontend {
public:
    EventPlayer(Machine& m, std::vector<InputEvent> events, bool allow_skip)
        : m_(m), events_(std::move(events)), allow_skip_(allow_skip)
    {
        set_wake();
    }
    void on_call(CallKind) override
    {
        while (next_ < events_.size() && events_[next_].clock <= m_.now()) {
            const InputEvent& e = events_[next_++];
            switch (e.what) {
            case InputEvent::move:
                m_.mouse.move_to(e.value, 100);
                break;
            case InputEvent::press:
                m_.mouse.press(0);
                break;
            case InputEvent::release:
                m_.mouse.release(0);
                break;
            case InputEvent::key:
                m_.keyboard.push({static_cast<std::uint8_t>(e.value), 0});
                break;
            }
        }
        set_wake();
    }

private:
    void set_wake()
    {
        wake_clock = !allow_skip_ ? 0 : next_ < events_.size() ? events_[next_].clock : UINT64_MAX;
    }
    Machine& m_;
    std::vector<InputEvent> events_;
    std::size_t next_ = 0;
    bool allow_skip_;
};

struct Trace {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> seen;  // clock, what changed
    std::uint64_t end_clock = 0, input_polls = 0, passes_run = 0;
    bool operator==(const Trace& o) const
    {
        return seen == o.seen && end_clock == o.end_clock && input_polls == o.input_polls;
    }
};

// A menu-like loop: a held button acts once (a latch), keys are read while it is up, Esc
// (scan 1) ends it.
void menu_like_loop(Machine& m, Trace& trace)
{
    std::uint32_t latch = 0, last_x = 0xFFFF;
    for (;;) {
        poll_loop_top(latch);
        ++trace.passes_run;
        const MouseState s = mouse_state();
        if (s.x != last_x) trace.seen.emplace_back(m.now(), 0x10000u | s.x);
        last_x = s.x;
        if (!(s.buttons & 1)) {
            latch = 0;
            const auto k = key_poll();
            if (!k) continue;
            trace.seen.emplace_back(m.now(), 0x20000u | k->scan_code);
            if (k->scan_code == 1) return;
            continue;
        }
        if (latch) continue;
        latch = 1;
        trace.seen.emplace_back(m.now(), 0x30000u);
    }
}

// A blinking-cursor loop: its state changes at tick edges three ticks apart.
void blink_loop(Machine& m, Trace& trace)
{
    std::uint16_t next_blink = 1, phase = 0;
    for (;;) {
        poll_loop_top(next_blink | std::uint32_t{phase} << 16);
        ++trace.passes_run;
        const auto t = static_cast<std::uint16_t>(read_ticks());
        if (t >= next_blink) {
            next_blink = static_cast<std::uint16_t>(t + 3);
            phase ^= 1;
            trace.seen.emplace_back(m.now(), 0x40000u | t);
        }
        if (const auto k = key_poll()) {
            trace.seen.emplace_back(m.now(), 0x20000u | k->scan_code);
            if (k->scan_code == 1) return;
        }
    }
}

Trace run(void (*loop)(Machine&, Trace&), const std::vector<InputEvent>& events, bool allow_skip,
          std::uint32_t start_ticks = 0)
{
    TestMachineOptions options;
    options.start_ticks = start_ticks;
    TestMachine tm(options);
    EventPlayer player(*tm, events, allow_skip);
    tm->attach_frontend(&player);
    Trace trace;
    loop(*tm, trace);
    tm->attach_frontend(nullptr);
    trace.end_clock = tm->now();
    trace.input_polls = tm->input_polls();
    return trace;
}

}  // namespace

TEST(PollSkip, MenuLikeLoopSeesEveryChangeAtTheSameClock)
{
    using E = InputEvent;
    // Events at every phase of a 16-clock pass, two at one clock, one clock apart, and a
    // press held across long quiet spells.
    const std::vector<std::vector<InputEvent>> scripts = {
        {{1'000'000, E::key, 1}},
        {{0, E::move, 5}, {1, E::move, 6}, {2, E::key, 30}, {3'000'001, E::key, 1}},
        {{500'003, E::move, 7},
         {500'003, E::press},
         {560'009, E::release},
         {900'015, E::key, 57},
         {900'016, E::key, 57},
         {2'000'007, E::key, 1}},
        {{100'000, E::press},
         {40'000'000, E::move, 9},
         {80'000'011, E::release},
         {80'000'012, E::key, 1}},
    };
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const Trace every = run(menu_like_loop, scripts[i], false);
        const Trace skipped = run(menu_like_loop, scripts[i], true);
        EXPECT_TRUE(skipped == every) << "script " << i;
        EXPECT_EQ(skipped.seen, every.seen) << "script " << i;
        EXPECT_EQ(skipped.end_clock, every.end_clock) << "script " << i;
        EXPECT_LT(skipped.passes_run * 100, every.passes_run)
            << "script " << i << ": few passes run";
    }
}

TEST(PollSkip, BlinkingLoopChangesAtEveryTickEdgeAsWhenEveryPassRuns)
{
    using E = InputEvent;
    const std::vector<InputEvent> script = {{65'535, E::key, 30},
                                            {65'536, E::key, 31},
                                            {65'537, E::key, 32},
                                            {65'536 * 40 + 5, E::key, 1}};
    // From power-on, and near the top of the 16-bit tick count, where the cursor's next
    // blink wraps and it changes at every pass until the count wraps too.
    for (const std::uint32_t start_ticks : {0u, 0xFFF0u}) {
        const Trace every = run(blink_loop, script, false, start_ticks);
        const Trace skipped = run(blink_loop, script, true, start_ticks);
        EXPECT_EQ(skipped.seen, every.seen) << start_ticks;
        EXPECT_EQ(skipped.end_clock, every.end_clock) << start_ticks;
        EXPECT_EQ(skipped.input_polls, every.input_polls) << start_ticks;
        EXPECT_LT(skipped.passes_run * 10, every.passes_run) << start_ticks;
    }
}

namespace {

// Sees every call (wake 0), none (wake never), or those from one clock on; counts them.
struct WakeAt final : Frontend {
    explicit WakeAt(std::uint64_t clock) { wake_clock = clock; }
    void on_call(CallKind) override { ++calls; }
    std::uint64_t calls = 0;
};

struct WaitEnd {
    std::uint64_t clock = 0, calls_seen = 0;
};

// The wait from `start`, with the front-end waking at `wake` (relative to start; 0: every
// call, UINT64_MAX: never).
template <class Wait> WaitEnd wait_from(std::uint64_t start, std::uint64_t wake, Wait wait)
{
    TestMachine tm;
    tm->clock().advance_to(start);
    WakeAt frontend(wake == 0 ? 0 : wake == UINT64_MAX ? UINT64_MAX : start + wake);
    tm->attach_frontend(&frontend);
    wait();
    tm->attach_frontend(nullptr);
    return {tm->now(), frontend.calls};
}

}  // namespace

TEST(PollSkip, CountDelaysEndAtTheClockOfEveryRead)
{
    // Starts at every kind of place in the count's cycle: at its wrap (count 0), one clock
    // either side, mid-cycle; delays shorter than a cycle, about one, several, and ones
    // whose target lies past the next wrap.
    const std::uint64_t starts[] = {0, 1, 2, 32766, 32767, 32768, 32769, 12'345, 65'536 * 7 + 3};
    const std::uint16_t delays[] = {0, 1, 2, 13, 20, 27, 28, 29, 55, 450, 1000};
    for (const std::uint64_t start : starts) {
        for (const std::uint16_t ms : delays) {
            const auto delay = [ms] { delay_ms(ms); };
            const WaitEnd every = wait_from(start, 0, delay);
            // The front-end waking part way (the skip stops before it), or never.
            for (const std::uint64_t wake : {std::uint64_t{3'001}, UINT64_MAX}) {
                const WaitEnd skipped = wait_from(start, wake, delay);
                EXPECT_EQ(skipped.clock, every.clock)
                    << start << " + " << ms << " ms, wake " << wake;
                if (every.clock - start > 40'000 && wake == UINT64_MAX) {
                    EXPECT_EQ(skipped.calls_seen, 0u) << start << " + " << ms << " ms";
                }
            }
        }
    }
}

TEST(PollSkip, RetraceWaitsEndAtTheClockOfEveryRead)
{
    // From inside a retrace, its last clock, the clock after, just before the next, and far on.
    const std::uint64_t starts[] = {0,      1,      74,     75,     76,     77,
                                    17'044, 17'045, 17'046, 17'120, 17'122, 1'193'182 * 3 + 11};
    for (const std::uint64_t start : starts) {
        const WaitEnd every = wait_from(start, 0, wait_vertical_retrace);
        EXPECT_TRUE(Vga::in_retrace(every.clock)) << start;
        for (const std::uint64_t wake : {std::uint64_t{50}, std::uint64_t{9'000}, UINT64_MAX}) {
            const WaitEnd skipped = wait_from(start, wake, wait_vertical_retrace);
            EXPECT_EQ(skipped.clock, every.clock) << start << ", wake " << wake;
        }
    }
}

// What a sleeping front-end is told about tick reads: a loop that reads none (the menu) has
// no tick to wake for once a pass has shown it; a tick read counts for its own pass and the
// next; a machine that has seen no pass yet counts as reading them.
TEST(PollSkip, ALoopReadsTicksWhenItsLastPassOrThisOneDid)
{
    TestMachine tm;
    EXPECT_TRUE(tm->polling_reads_ticks());
    const bool ticks_in_pass[] = {false, false, true, false, false, true, true, false};
    poll_loop_top(0);
    for (std::size_t i = 0; i < std::size(ticks_in_pass); ++i) {
        (void)key_poll();
        const bool before = i > 0 && ticks_in_pass[i - 1];
        EXPECT_EQ(tm->polling_reads_ticks(), before) << "pass " << i << " before its tick read";
        if (ticks_in_pass[i]) (void)read_ticks();
        EXPECT_EQ(tm->polling_reads_ticks(), before || ticks_in_pass[i]) << "pass " << i;
        poll_loop_top(0);
        EXPECT_EQ(tm->polling_reads_ticks(), ticks_in_pass[i]) << "after pass " << i;
    }
}

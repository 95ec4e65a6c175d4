// Sounds and delays on the real-time clock, over a wall clock of the test's own: every tone
// and silence of the sound effects lasts in machine time what it lasts in virtual time, a long
// silent delay sleeps without losing a count cycle, and a stall of the host (the thread put
// off the processor for 5, 20 or 40 ms, anywhere in a tone, a silence or a delay) makes the
// sound later, never longer, shorter or cut. The test's host runs each call eight times as
// fast as virtual time charges it, and each sleep ends late by a fixed overshoot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/pacing.h"
#include "support/sound_effects.h"
#include "support/test_machine.h"
#include "support/timing.h"

namespace {

// 0.1 ms: how far any tone, silence or whole sound may stray from its virtual-time length.
constexpr std::uint64_t tolerance_clocks = 119;
// What every host sleep adds to what it was asked for (about 60 us).
constexpr std::uint64_t overshoot_clocks = 72;
// The wall clock counts sixteenths of a clock; each look at it is a call's worth of host time.
constexpr std::uint64_t sub = 16;
constexpr std::uint64_t host_call_sixteenths = 2;

// A host whose calls take host_call_sixteenths / 16 clocks each, whose sleeps overshoot, and
// which stalls once, for stall_clocks, at its stall_at-th look at the clock or in its
// stall_sleep-th sleep (0: never).
class TestWall final : public WallClock {
public:
    std::uint64_t now_clocks() override
    {
        const std::uint64_t t = t_ / sub;
        t_ += host_call_sixteenths;
        if (++looks == stall_at) t_ += stall_clocks * sub;
        return t;
    }
    void sleep(std::uint64_t clocks) override
    {
        t_ += (clocks + overshoot_clocks) * sub;
        if (++sleeps == stall_sleep) t_ += stall_clocks * sub;
        slept += clocks;
    }
    void jump_to(std::uint64_t clocks) { t_ = clocks * sub; }

    std::uint64_t looks = 0, stall_at = 0, stall_sleep = 0, stall_clocks = 0;
    std::uint64_t sleeps = 0, slept = 0;

private:
    std::uint64_t t_ = 0;
};

struct Played {
    std::vector<std::uint64_t> marks;  // the start, every speaker change, the end
    std::vector<bool> silent;          // each piece between two marks: the speaker off
    std::uint64_t slept = 0;           // clocks the polls asked to sleep
    std::uint64_t looks = 0;           // looks at the wall clock the sound took
};

struct Stall {
    std::uint64_t at_look = 0, clocks = 0, in_sleep = 0;
};

// Plays `sound` on a fresh machine from clock `start`, in virtual time or on the real-time
// clock over the test's wall clock, with the host stalling once if asked.
template <typename Sound>
Played play(bool real_time, std::uint64_t start, Sound sound, Stall stall = {})
{
    Played run;
    std::unique_ptr<Machine> m;
    MachineConfig config;
    TestWall* wall = nullptr;
    if (real_time) {
        auto w = std::make_unique<TestWall>();
        wall = w.get();
        m = std::make_unique<Machine>(config, std::make_unique<RealClock>(std::move(w)));
        wall->jump_to(start);
        m->clock().note_host_sleep();  // machine time catches up with the wall at once
        wall->looks = 0;
        wall->stall_at = stall.at_look;
        wall->stall_sleep = stall.in_sleep;
        wall->stall_clocks = stall.clocks;
    } else {
        m = std::make_unique<Machine>(config);
        m->clock().advance_to(start);
    }
    reset_program_state();
    run.marks.push_back(m->now());
    sound();
    run.silent.push_back(true);
    for (const SpeakerEvent& e : m->speaker.all()) {
        run.marks.push_back(e.clock);
        run.silent.push_back(!e.on);
    }
    run.marks.push_back(m->now());
    if (wall) {
        run.slept = wall->slept;
        run.looks = wall->looks;
    }
    return run;
}

std::uint64_t difference(std::uint64_t a, std::uint64_t b)
{
    return a > b ? a - b : b - a;
}

// Every piece between two marks, and the sound as heard, within the tolerance of virtual
// time's. A silence long enough to sleep in may end one sleep slice (and its overshoot)
// late, as the pacing allows.
void expect_same_timeline(const Played& r, const Played& v, const std::string& what,
                          bool one_sound = true)
{
    ASSERT_EQ(r.marks.size(), v.marks.size()) << what;
    for (std::size_t i = 1; i < v.marks.size(); ++i) {
        const std::uint64_t real = r.marks[i] - r.marks[i - 1];
        const std::uint64_t virt = v.marks[i] - v.marks[i - 1];
        const bool sleeps = v.silent[i - 1] && virt > pace_count_spin_clocks;
        ASSERT_GE(real + tolerance_clocks, virt) << what << ", piece " << i;
        ASSERT_LE(real, virt + tolerance_clocks +
                            (sleeps ? pace_count_slice_clocks + overshoot_clocks : 0))
            << what << ", piece " << i << " of " << v.marks.size() - 1 << ": " << real
            << " clocks, not " << virt;
    }
    if (one_sound && v.marks.size() > 3) {
        // The sound as heard: its first tone's start to its last one's end.
        EXPECT_LE(difference(r.marks[r.marks.size() - 2] - r.marks[1],
                             v.marks[v.marks.size() - 2] - v.marks[1]),
                  tolerance_clocks)
            << what << ": the sound as heard";
    }
}

// Starts spread over the count's cycle, some just before its wrap. (From one clock before
// it, the first delay's first poll lands on the wrap and misses it, in virtual time too: a
// silence of a whole count cycle, which then sleeps as any long silence does.)
std::vector<std::uint64_t> starts_over_a_count_cycle()
{
    std::vector<std::uint64_t> starts;
    for (std::uint64_t s = 0; s < count_period_clocks; s += 997) starts.push_back(10 * 65'536 + s);
    for (const std::uint64_t before : {2u, 3u, 150u, 300u, 600u, 900u})
        starts.push_back(11 * count_period_clocks - before);
    return starts;
}

}  // namespace

TEST(PacedSound, EveryToneAndSilenceOfTheEffectsLastsItsVirtualLength)
{
    // Played again and again as the program plays them (the quit's two sweeps back to back):
    // each piece between two speaker changes, and the whole sound, against virtual time.
    struct Case {
        const char* name;
        void (*effect)();
    };
    const Case cases[] = {{"rising_sweep", rising_sweep}, {"limit_bump", limit_bump}};
    for (const Case& c : cases) {
        const auto repeated = [&] {
            for (int i = 0; i < 4; ++i) c.effect();
        };
        for (const std::uint64_t start : starts_over_a_count_cycle()) {
            const Played v = play(false, start, repeated);
            const Played r = play(true, start, repeated);
            expect_same_timeline(r, v, std::string(c.name) + " from " + std::to_string(start),
                                 false);
            // Each sound as heard, from its first tone's start to its last one's end.
            const std::size_t per_sound = (v.marks.size() - 2) / 4;
            for (std::size_t j = 0; j < 4; ++j) {
                const std::size_t first = 1 + j * per_sound, last = (j + 1) * per_sound;
                EXPECT_LE(
                    difference(r.marks[last] - r.marks[first], v.marks[last] - v.marks[first]),
                    tolerance_clocks)
                    << c.name << " from " << start << ": sound " << j << " as heard";
            }
        }
    }
}

TEST(PacedSound, ALongSilentDelaySleepsAndNeverLosesACountCycle)
{
    // A silent delay after a silent one and the save error's second of silence after its
    // tones: they sleep, and each sleep that overshoots a delay's end (or, for a delay that
    // follows another in silence, its first read) costs at most one slice and its overshoot.
    struct Case {
        const char* name;
        void (*sound)();
        std::uint64_t late_sleeps;
    };
    const Case cases[] = {
        {"two silent 30 ms delays",
         [] {
             delay_ms(30);
             delay_ms(30);
         },
         3},
        {"a silent 1 s delay after 10 ms of silence",
         [] {
             delay_ms(20);
             delay_ms(1000);
         },
         3},
        {"the save error tones", save_error_tones, 1},
    };
    for (const Case& c : cases)
        for (const std::uint64_t start : starts_over_a_count_cycle()) {
            const Played v = play(false, start, c.sound);
            const Played r = play(true, start, c.sound);
            EXPECT_GT(r.slept, 0u) << c.name << " from " << start;
            const std::uint64_t real = r.marks.back() - r.marks.front();
            const std::uint64_t virt = v.marks.back() - v.marks.front();
            EXPECT_GE(real + tolerance_clocks, virt) << c.name << " from " << start;
            const std::uint64_t late = c.late_sleeps * (pace_count_slice_clocks + overshoot_clocks);
            EXPECT_LE(real, virt + late + tolerance_clocks) << c.name << " from " << start;
        }
}

TEST(StalledHost, AStallInAToneASilenceOrADelayLeavesEverySoundItsVirtualTimeline)
{
    // Each effect played as the program plays it, the host stalling once for 5, 20 or 40 ms
    // at one of many points spread over it (tones, the silences between them, the delays
    // after them): each piece between two speaker changes, and the whole, as in virtual time.
    // With machine time read straight off the wall clock the stalled piece would last the
    // stall longer, and a stall longer than the count's cycle would cost a delay a cycle.
    struct Case {
        const char* name;
        void (*sound)();
    };
    const Case cases[] = {
        {"click_tone", click_tone},
        {"noise_burst", noise_burst},
        {"the quit's two sweeps",
         [] {
             rising_sweep();
             rising_sweep();
         }},
        {"limit_bump", limit_bump},
        {"field_full_tone", field_full_tone},
        {"save_error_tones", save_error_tones},
        {"digitiser_error_tone", digitiser_error_tone},
        {"delay_ms(450) and delay_ticks(10)",
         [] {
             delay_ms(450);
             delay_ticks(10);
         }},
    };
    constexpr int points = 16;
    for (const Case& c : cases)
        for (const std::uint64_t start :
             {std::uint64_t{10 * 65'536 + 1'234}, 11 * count_period_clocks - 300}) {
            const Played v = play(false, start, c.sound);
            const std::uint64_t looks = play(true, start, c.sound).looks;
            for (const std::uint64_t stall_ms : {5u, 20u, 40u})
                for (int i = 1; i < points; ++i) {
                    const Stall stall{looks * i / points, clocks_from_ms(stall_ms)};
                    const Played r = play(true, start, c.sound, stall);
                    expect_same_timeline(r, v,
                                         std::string(c.name) + " from " + std::to_string(start) +
                                             ", " + std::to_string(stall_ms) +
                                             " ms stall at look " + std::to_string(stall.at_look) +
                                             " of " + std::to_string(looks));
                }
        }
}

TEST(StalledHost, ASleepThatEndsLateMovesMachineTimeOnlyAsFarAsItAsked)
{
    // A delay's pacing sleeps end 40 ms late, the first, the second or the tenth of them: the
    // delay still ends where virtual time ends it (within one slice of sleep), never a count
    // cycle late, and the tones before it keep their lengths.
    struct Case {
        const char* name;
        void (*sound)();
    };
    const Case cases[] = {{"a silent 1 s delay", [] { delay_ms(1000); }},
                          {"the save error tones", save_error_tones}};
    for (const Case& c : cases)
        for (const std::uint64_t nth : {1u, 2u, 10u}) {
            const std::uint64_t start = 10 * 65'536 + 4'321;
            const Played v = play(false, start, c.sound);
            const Played r = play(true, start, c.sound, Stall{0, clocks_from_ms(40), nth});
            ASSERT_EQ(r.marks.size(), v.marks.size()) << c.name;
            for (std::size_t i = 1; i + 1 < v.marks.size(); ++i)
                EXPECT_LE(difference(r.marks[i] - r.marks[i - 1], v.marks[i] - v.marks[i - 1]),
                          tolerance_clocks)
                    << c.name << ", sleep " << nth << " late, piece " << i;
            const std::uint64_t real = r.marks.back() - r.marks.front();
            const std::uint64_t virt = v.marks.back() - v.marks.front();
            EXPECT_GE(real + tolerance_clocks, virt) << c.name << ", sleep " << nth << " late";
            EXPECT_LE(real, virt + pace_count_slice_clocks + tolerance_clocks)
                << c.name << ", sleep " << nth << " late";
        }
}

TEST(RealClock, FollowsTheWallByBoundedStepsAndCatchesUpAtOnceAfterAnIdleWait)
{
    // Machine time is the wall's while the host keeps up; after a stall each charge moves
    // it on by at most catch_up_factor times the call's cost (at least one clock); a sleep
    // moves it on by what it asked, at once when machine time lags that much; an idle wait
    // of the front-end lets it catch up at once.
    auto w = std::make_unique<TestWall>();
    TestWall& wall = *w;
    RealClock clock(std::move(w));
    wall.jump_to(1'000);
    clock.charge(1);
    EXPECT_EQ(clock.now_clocks(), std::uint64_t{RealClock::catch_up_factor});
    clock.note_host_sleep();
    const std::uint64_t caught_up = clock.now_clocks();
    EXPECT_GE(caught_up, 1'000u);
    EXPECT_EQ(clock.lag_clocks(), 0u);

    wall.jump_to(caught_up + 10'000);
    clock.charge(8);  // an input poll
    EXPECT_EQ(clock.now_clocks(), caught_up + 8 * RealClock::catch_up_factor);
    clock.charge(0);  // a block copy
    EXPECT_EQ(clock.now_clocks(), caught_up + 9 * RealClock::catch_up_factor);
    const std::uint64_t slept_before = wall.slept;
    clock.sleep(300);  // lags more than that: no host sleep
    EXPECT_EQ(wall.slept, slept_before);
    EXPECT_EQ(clock.now_clocks(), caught_up + 9 * RealClock::catch_up_factor + 300);

    clock.note_host_sleep();
    const std::uint64_t t = clock.now_clocks();
    clock.sleep(500);  // no lag: the host sleeps, and overshoots; machine time takes what it asked
    EXPECT_EQ(clock.now_clocks(), t + 500);
    EXPECT_GT(clock.lag_clocks(), overshoot_clocks / 2);
}

TEST(RealClock, SwitchedOnBeforeItWasMadeItStartsAtZeroLaggingByTheTimeSince)
{
    // A PC switched on while the host was still busy (opening its window) starts at machine
    // time 0 with that time as lag: no jump at the first call, which moves it on by a bounded
    // step as after any stall. A switch-on after now is taken as now.
    auto w = std::make_unique<TestWall>();
    TestWall& wall = *w;
    wall.jump_to(clocks_from_ms(40));
    RealClock clock(std::move(w), clocks_from_ms(5));
    EXPECT_EQ(clock.now_clocks(), 0u);
    EXPECT_GE(clock.lag_clocks(), clocks_from_ms(35));
    EXPECT_LE(clock.lag_clocks(), clocks_from_ms(35) + 2);
    clock.charge(8);
    EXPECT_EQ(clock.now_clocks(), 8 * std::uint64_t{RealClock::catch_up_factor});
    clock.note_host_sleep();
    EXPECT_GE(clock.now_clocks(), clocks_from_ms(35));

    auto later = std::make_unique<TestWall>();
    TestWall& later_wall = *later;
    later_wall.jump_to(1'000);
    RealClock early(std::move(later), 1'000'000);
    EXPECT_EQ(early.now_clocks(), 0u);
    EXPECT_EQ(early.lag_clocks(), 0u);
    later_wall.jump_to(1'500);
    early.note_host_sleep();
    EXPECT_GE(early.now_clocks(), 499u);
    EXPECT_LE(early.now_clocks(), 501u);
}

TEST(RealClock, ReadsTheWallOnlyWhenTheLastReadingCouldChangeAStep)
{
    // While machine time lags the last reading by more than a step, each charge is the full
    // step without a look at the wall; once within a step of it, the wall is read again and
    // the step is what the wall allows. A port access within the lead of the last reading
    // does not look either; one past it does, and is held to the lead.
    auto w = std::make_unique<TestWall>();
    TestWall& wall = *w;
    RealClock clock(std::move(w), 0);
    wall.jump_to(1'000);
    clock.charge(8);
    const std::uint64_t looks = wall.looks;
    const std::uint64_t step = 8 * RealClock::catch_up_factor;
    EXPECT_EQ(clock.now_clocks(), step);
    for (int i = 0; i < 50; ++i) clock.charge(8);  // 51 steps of 16: 816, still 184 behind
    EXPECT_EQ(clock.now_clocks(), 51 * step);
    EXPECT_EQ(wall.looks, looks);
    for (int i = 0; i < 20; ++i) clock.charge(8);  // level with the wall: it is read again
    EXPECT_GT(wall.looks, looks);
    EXPECT_GE(clock.now_clocks(), 1'000u);
    EXPECT_LE(clock.now_clocks(), 1'010u);

    clock.note_host_sleep();
    const std::uint64_t at = clock.now_clocks(), looks_before_ports = wall.looks;
    clock.charge_owed(100);  // within the lead of the last reading
    EXPECT_EQ(clock.now_clocks(), at + 100);
    EXPECT_EQ(wall.looks, looks_before_ports);
    for (int i = 0; i < 100; ++i) clock.charge_owed(100);  // far past the lead
    EXPECT_GT(wall.looks, looks_before_ports);
    // (each look at the test's wall is a call's worth of host time)
    const std::uint64_t moved = (wall.looks - looks_before_ports) * host_call_sixteenths / sub;
    EXPECT_LE(clock.now_clocks(), at + RealClock::max_lead_clocks + moved + 2);
}

TEST(StalledHost, APcSwitchedOnBeforeItsMachineWasMadeKeepsEverySoundItsVirtualTimeline)
{
    // The window's case: the time the window took to open is lag at machine time 0. The
    // first sounds, played while machine time makes it up, are still as in virtual time.
    struct Case {
        const char* name;
        void (*sound)();
    };
    const Case cases[] = {{"click_tone", click_tone},
                          {"save_error_tones", save_error_tones},
                          {"delay_ms(450) then the field_full_tone", [] {
                               delay_ms(450);
                               field_full_tone();
                           }}};
    for (const Case& c : cases)
        for (const std::uint64_t lag_ms : {5u, 40u, 300u}) {
            const Played v = play(false, 0, c.sound);
            auto w = std::make_unique<TestWall>();
            w->jump_to(clocks_from_ms(lag_ms));
            MachineConfig config;
            Machine m(config, std::make_unique<RealClock>(std::move(w), 0));
            ASSERT_EQ(m.now(), 0u);
            reset_program_state();
            Played r;
            r.marks.push_back(m.now());
            c.sound();
            r.silent.push_back(true);
            for (const SpeakerEvent& e : m.speaker.all()) {
                r.marks.push_back(e.clock);
                r.silent.push_back(!e.on);
            }
            r.marks.push_back(m.now());
            expect_same_timeline(
                r, v, std::string(c.name) + " after " + std::to_string(lag_ms) + " ms switched on");
        }
}

TEST(RealClock, AMachineSwitchedOnEarlierStartsWithThatTimeAsLag)
{
    MachineConfig config;
    config.virtual_time = false;
    config.switched_on = std::chrono::steady_clock::now() - std::chrono::milliseconds(30);
    Machine m(config);
    auto* clock = dynamic_cast<RealClock*>(&m.clock());
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(m.now(), 0u);
    EXPECT_GE(clock->lag_clocks(), clocks_from_ms(30));
}

TEST(SpeakerTimelineThreads, ASoundThreadSeesEveryEventInOrderAndNeverHoldsUpTheMachine)
{
    // The machine thread records while a sound thread copies as fast as it can (holding the
    // lock much of the time): events that found the lock taken wait aside, and after a flush
    // the reader has every one of them, in order.
    SpeakerTimeline timeline;
    std::atomic<bool> done{false};
    std::vector<SpeakerEvent> seen;
    std::thread reader([&] {
        std::size_t next = 0;
        while (!done.load()) next = timeline.copy_since(next, seen);
        next = timeline.copy_since(next, seen);
    });
    constexpr std::uint64_t n = 200'000;
    for (std::uint64_t i = 0; i < n; ++i) {
        timeline.record({i, i % 2 == 0, static_cast<std::uint32_t>(i % 65'536 + 1)});
        if (i % 1000 == 0) timeline.flush();
    }
    EXPECT_EQ(timeline.all().size(), n) << "the machine thread sees its own events at once";
    while (!timeline.flush()) std::this_thread::yield();
    done = true;
    reader.join();
    ASSERT_EQ(seen.size(), n);
    for (std::uint64_t i = 0; i < n; ++i) ASSERT_EQ(seen[i].clock, i);
}

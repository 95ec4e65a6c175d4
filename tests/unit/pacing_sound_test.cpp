// Sounds and delays on a real-time machine, whose timer polls may sleep: every tone and
// silence of the sound effects lasts what it lasts in virtual time, and a long silent delay
// sleeps without losing a count cycle. The clock here is real-time to the pacing (it is not
// virtual) but steps deterministically: each call costs what it costs in virtual time and
// each sleep ends late by a fixed overshoot, as a host's sleeps do.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

class SteppedRealClock final : public MachineClock {
public:
    explicit SteppedRealClock(std::uint64_t start, std::uint64_t* slept)
        : now_(start), slept_(slept)
    {
    }
    std::uint64_t now_clocks() const override { return now_; }
    void charge(std::uint32_t clocks) override { now_ += clocks; }
    void advance_to(std::uint64_t) override {}
    bool is_virtual() const override { return false; }
    void sleep(std::uint64_t clocks) override
    {
        if (!clocks) return;
        now_ += clocks + overshoot_clocks;
        *slept_ += clocks;
    }

private:
    std::uint64_t now_;
    std::uint64_t* slept_;
};

struct Played {
    std::vector<std::uint64_t> marks;  // the start, every speaker change, the end
    std::uint64_t slept = 0;           // clocks the polls asked to sleep
};

// Plays `sound` on a fresh machine from clock `start`, in virtual or in paced real time.
template <typename Sound> Played play(bool real_time, std::uint64_t start, Sound sound)
{
    Played run;
    std::unique_ptr<Machine> m;
    MachineConfig config;
    if (real_time) {
        m = std::make_unique<Machine>(config,
                                      std::make_unique<SteppedRealClock>(start, &run.slept));
    } else {
        m = std::make_unique<Machine>(config);
        m->clock().advance_to(start);
    }
    reset_program_state();
    run.marks.push_back(m->now());
    sound();
    for (const SpeakerEvent& e : m->speaker.all()) run.marks.push_back(e.clock);
    run.marks.push_back(m->now());
    return run;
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
            ASSERT_EQ(r.marks.size(), v.marks.size()) << c.name << " from " << start;
            for (std::size_t i = 1; i < v.marks.size(); ++i) {
                const std::uint64_t real = r.marks[i] - r.marks[i - 1];
                const std::uint64_t virt = v.marks[i] - v.marks[i - 1];
                ASSERT_LE(real > virt ? real - virt : virt - real, tolerance_clocks)
                    << c.name << " from " << start << ", piece " << i << " of "
                    << v.marks.size() - 1 << ": " << real << " clocks, not " << virt;
            }
            const std::uint64_t whole_real = r.marks.back() - r.marks.front();
            const std::uint64_t whole_virt = v.marks.back() - v.marks.front();
            EXPECT_LE(whole_real > whole_virt ? whole_real - whole_virt : whole_virt - whole_real,
                      tolerance_clocks)
                << c.name << " from " << start;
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

// The sound effects as the speaker timeline records them: tones, their lengths, the
// silences, and the speaker off at the end of every effect.
#include <gtest/gtest.h>

#include <vector>

#include "support/sound_effects.h"
#include "support/test_machine.h"
#include "support/timing.h"

namespace {

struct Tone {
    std::uint32_t divisor;
    std::uint64_t start, length;  // clocks
};

// Pairs the timeline's on and off events into tones; fails the test on anything else.
std::vector<Tone> tones_of(const std::vector<SpeakerEvent>& events)
{
    std::vector<Tone> tones;
    for (std::size_t i = 0; i + 1 < events.size(); i += 2) {
        EXPECT_TRUE(events[i].on) << "event " << i;
        EXPECT_FALSE(events[i + 1].on) << "event " << i + 1;
        tones.push_back(
            {events[i].divisor, events[i].clock, events[i + 1].clock - events[i].clock});
    }
    EXPECT_EQ(events.size() % 2, 0u) << "the speaker was left on";
    return tones;
}

struct Played {
    std::vector<Tone> tones;
    std::uint64_t start, end;
};

Played play(void (*effect)(), std::uint32_t seed = 1)
{
    TestMachine m;
    m->clock().advance_to(20'000);
    random_seed = seed;
    const std::uint64_t start = m->now();
    effect();
    EXPECT_FALSE(m->timer.speaker_on());
    return {tones_of(m->speaker.all()), start, m->now()};
}

}  // namespace

TEST(SoundEffects, ShortTonesOnTheTimerCount)
{
    // Effect, divisors of its tones in order, and the length of each tone in clocks
    // (tone_ms(f, 20) lasts 11,930 clocks, tone_ms(f, 13) 7,754, tone_ms(f, 2) 1,193).
    struct Case {
        const char* name;
        void (*effect)();
        std::vector<std::uint32_t> divisors;
        std::uint64_t tone_clocks;
    };
    const Case cases[] = {
        {"click_tone", click_tone, {596}, 11'930},
        {"field_full_tone", field_full_tone, {3'977}, 7'754},
        {"rising_sweep",
         rising_sweep,
         {65'536, 3'977, 1'988, 1'325, 994, 795, 662, 568, 497, 441,
          397,    361,   331,   305,   284, 265, 248, 233, 220, 209},
         1'193},
        {"limit_bump",
         limit_bump,
         {2'386, 2'169, 1'988, 1'835, 1'704, 1'590, 1'491, 1'403, 1'325, 1'255},
         1'193},
    };
    for (const auto& c : cases) {
        const Played p = play(c.effect);
        ASSERT_EQ(p.tones.size(), c.divisors.size()) << c.name;
        for (std::size_t i = 0; i < p.tones.size(); ++i) {
            EXPECT_EQ(p.tones[i].divisor, c.divisors[i]) << c.name << " tone " << i;
            EXPECT_GE(p.tones[i].length, c.tone_clocks) << c.name << " tone " << i;
            EXPECT_LE(p.tones[i].length, c.tone_clocks + 10) << c.name << " tone " << i;
        }
    }
}

TEST(SoundEffects, SweepAndBumpHaveASilenceBeforeEachTone)
{
    // delay_ms(1) in silence: 596 clocks before every tone, the first one included.
    for (auto* effect : {rising_sweep, limit_bump}) {
        const Played p = play(effect);
        ASSERT_FALSE(p.tones.empty());
        std::uint64_t silent_from = p.start;
        for (const Tone& t : p.tones) {
            EXPECT_GE(t.start - silent_from, 596u);
            EXPECT_LE(t.start - silent_from, 606u);
            silent_from = t.start + t.length;
        }
        EXPECT_LE(p.end - silent_from, 10u);  // ends with the last tone
    }
}

TEST(SoundEffects, NoiseBurstPlaysThirtyRandomTones)
{
    // From seed 1 the first frequencies are 10,125, 4,339, 8,019 and 9,121 Hz.
    const Played p = play(noise_burst, 1);
    ASSERT_EQ(p.tones.size(), 30u);
    const std::uint32_t first[] = {117, 274, 148, 130};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(p.tones[i].divisor, first[i]) << i;
    for (const Tone& t : p.tones) {
        EXPECT_GE(t.length, 596u);
        EXPECT_LE(t.length, 606u);
        EXPECT_GE(t.divisor, 79u);  // 15,000 Hz is never reached
    }
    // About 15 ms in all: 30 x 596 clocks and the calls between them.
    EXPECT_GE(p.end - p.start, 30u * 596);
    EXPECT_LE(p.end - p.start, 30u * 596 + 30 * 20);

    // Another seed gives other tones: the burst is noise, not a fixed tune.
    const Played q = play(noise_burst, 12'345);
    ASSERT_EQ(q.tones.size(), 30u);
    int same = 0;
    for (std::size_t i = 0; i < 30; ++i) same += p.tones[i].divisor == q.tones[i].divisor;
    EXPECT_LT(same, 5);
}

TEST(SoundEffects, NoiseBurstBelowTwentyHertzGivesTheLowestTone)
{
    // Find a seed whose first value mod 15,000 is below 20, and check its divisor.
    std::uint32_t seed = 1;
    for (;; seed += 2) {
        const std::uint32_t next = seed * 0x278DDE6Du;
        if ((next >> 16) % 15'000 < 20) break;
    }
    const Played p = play(noise_burst, seed);
    ASSERT_EQ(p.tones.size(), 30u);
    EXPECT_EQ(p.tones[0].divisor, 65'536u) << "seed " << seed;
}

TEST(SoundEffects, ErrorTonesOnTheTickCountThenASilence)
{
    // save_error_tones: 900 then 450 Hz for 2 ticks each (between 1 and 2 tick periods),
    // then delay_ms(1000) in silence, 1,186,324 clocks. The digitiser's: 3,024 Hz, then
    // delay_ms(450), 530,569 clocks.
    struct Case {
        const char* name;
        void (*effect)();
        std::vector<std::uint32_t> divisors;
        std::uint64_t silence;
    };
    const Case cases[] = {
        {"save_error_tones", save_error_tones, {1'325, 2'651}, 1'186'324},
        {"digitiser_error_tone", digitiser_error_tone, {394}, 530'569},
    };
    for (const auto& c : cases) {
        const Played p = play(c.effect);
        ASSERT_EQ(p.tones.size(), c.divisors.size()) << c.name;
        for (std::size_t i = 0; i < p.tones.size(); ++i) {
            EXPECT_EQ(p.tones[i].divisor, c.divisors[i]) << c.name;
            EXPECT_GT(p.tones[i].length, 65'536u) << c.name;
            EXPECT_LE(p.tones[i].length, 131'072u + 10) << c.name;
            // Each tick tone ends on a tick boundary.
            EXPECT_LE((p.tones[i].start + p.tones[i].length) % 65'536, 10u) << c.name;
        }
        const Tone& last = p.tones.back();
        const std::uint64_t silence = p.end - (last.start + last.length);
        EXPECT_GE(silence, c.silence) << c.name;
        EXPECT_LE(silence, c.silence + 10) << c.name;
    }
}

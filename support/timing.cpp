// support/timing.cpp — delays on the timer's channel 0 count and on the BIOS tick count,
// speaker tones built on them, and the program's random generator.
#include "support/timing.h"

#include <algorithm>

#include "platform/idle.h"
#include "platform/timer.h"

// Odd from start-up on; seed_random sets it from the tick count.
std::uint32_t random_seed = 1;

namespace {
constexpr std::uint32_t clocks_per_ms = pit_input_hz / 1000;  // 1,193
constexpr std::uint32_t count_period = 0x8000;                // the delay's cycle length
constexpr std::uint32_t random_multiplier = 0x278DDE6D;
}  // namespace

// Runs the count through `cycles` whole cycles, then lets it fall `rest` steps more.
// The count falls 2 steps per clock while a cycle is 32,768 clocks, so the rest lasts
// half of what was asked: cycles x 32,768 + rest / 2 clocks in all.
void delay_ms(std::uint16_t ms)
{
    const std::uint32_t total = std::uint32_t{ms} * clocks_per_ms;
    std::uint32_t cycles = total / count_period;
    const std::uint16_t rest = static_cast<std::uint16_t>(total % count_period);

    const std::uint16_t start = pit_read_ch0();
    const std::uint16_t target = static_cast<std::uint16_t>(start - rest);
    if (start < rest) ++cycles;  // the target lies past the next wrap of the count

    std::uint32_t remaining = cycles + 1;
    std::uint16_t previous = 0xFFFF;
    for (;;) {
        count_wait_top(previous, target, remaining);
        const std::uint16_t now = pit_read_ch0();
        if (remaining == 0) return;
        if (remaining == 1 && now <= target) return;
        if (now > previous) --remaining;  // the count has begun a new cycle
        previous = now;
    }
}

// Waits for the ticks-th change of the tick count; hundredths of a second become ticks
// of 18.2 per second, at least one.
void delay_ticks(std::uint16_t hundredths)
{
    const std::uint32_t n = std::min<std::uint32_t>(std::uint32_t{hundredths} + 6, 65535);
    const std::uint32_t ticks = n * 182 / 1000;
    std::uint32_t last = read_ticks();
    for (std::uint32_t i = 0; i < ticks; ++i) {
        std::uint32_t now;
        do {
            now = read_ticks();
        } while (now == last);
        last = now;
    }
}

// Below 20 Hz the divisor would not fit 16 bits; 0 gives the timer's lowest tone.
void start_tone(std::uint16_t frequency)
{
    const std::uint16_t divisor =
        frequency >= 20 ? static_cast<std::uint16_t>(pit_input_hz / frequency) : 0;
    speaker_tone(divisor);
}

void tone_ms(std::uint16_t frequency, std::uint16_t ms)
{
    start_tone(frequency);
    delay_ms(ms);
    speaker_off();
}

void tone_ticks(std::uint16_t frequency, std::uint16_t hundredths)
{
    start_tone(frequency);
    delay_ticks(hundredths);
    speaker_off();
}

void seed_random()
{
    random_seed = read_ticks() | 1u;
}

std::uint16_t random16()
{
    random_seed *= random_multiplier;
    return static_cast<std::uint16_t>(random_seed >> 16);
}

std::uint16_t random_below(std::uint16_t bound)
{
    const std::uint16_t r = random16();
    return bound == 0 ? r : static_cast<std::uint16_t>(r % bound);
}

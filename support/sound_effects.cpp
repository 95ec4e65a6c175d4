// support/sound_effects.cpp — the fixed sounds the commands give as feedback.
#include "support/sound_effects.h"

#include <cstdint>

#include "support/timing.h"

// 2000 Hz asked for 20 ms; the timer delay makes it 10 ms.
void click_tone()
{
    tone_ms(2000, 20);
}

// Thirty random tones of half a millisecond; those below 20 Hz give the lowest tone.
void noise_burst()
{
    for (int i = 0; i < 30; ++i) tone_ms(random_below(15000), 1);
}

// 0, 300 ... 5,700 Hz, each after a short silence.
void rising_sweep()
{
    for (std::uint16_t step = 0; step < 20; ++step) {
        delay_ms(1);
        tone_ms(static_cast<std::uint16_t>(300 * step), 2);
    }
}

// 500, 550 ... 950 Hz, each after a short silence.
void limit_bump()
{
    for (std::uint16_t step = 0; step < 10; ++step) {
        delay_ms(1);
        tone_ms(static_cast<std::uint16_t>(500 + 50 * step), 2);
    }
}

void field_full_tone()
{
    tone_ms(300, 13);
}

// Two falling tones on the tick clock, then a second's pause to let the sprite be read.
void save_error_tones()
{
    tone_ticks(900, 10);
    tone_ticks(450, 10);
    delay_ms(1000);
}

void digitiser_error_tone()
{
    tone_ticks(3024, 10);
    delay_ms(450);
}

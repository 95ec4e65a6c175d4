// support/timing.h — delays on the timer and the tick count, tones, the random generator.
#pragma once
#include <cstdint>

void delay_ms(std::uint16_t ms);  // cycles x 32,768 + rest / 2 clocks
void delay_ticks(std::uint16_t hundredths);
void start_tone(std::uint16_t frequency);
void tone_ms(std::uint16_t frequency, std::uint16_t ms);
void tone_ticks(std::uint16_t frequency, std::uint16_t hundredths);

void seed_random();
std::uint16_t random16();
std::uint16_t random_below(std::uint16_t bound);
extern std::uint32_t random_seed;

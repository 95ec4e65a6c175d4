// platform/timer.h — the interval timer, the speaker and the BIOS tick count.
#pragma once
#include <cstdint>

constexpr std::uint32_t pit_input_hz = 1'193'182;  // the timer's input clock

std::uint32_t read_ticks();    // BIOS tick count at 0040:006C, about 18.2 per second
std::uint16_t pit_read_ch0();  // channel 0 read-back count: falls 2 per clock, period 32,768
void speaker_tone(std::uint16_t divisor);  // channel 2 square wave 1,193,182 / divisor Hz, on
void speaker_off();                        // gate and data bits of port 0x61 cleared

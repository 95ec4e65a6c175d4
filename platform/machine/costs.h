// platform/machine/costs.h — what each platform call costs in virtual time (timer clocks).
// Roughly what the calls took on an ISA-bus PC; headless runs stay deterministic and fast.
#pragma once
#include <cstdint>

namespace cost {
constexpr std::uint32_t port_access = 1;  // one IN or OUT, about 0.84 us
constexpr std::uint32_t timer_read = 1;   // latch command and two byte reads
constexpr std::uint32_t tick_read = 1;
constexpr std::uint32_t input_poll = 8;  // a mouse or keyboard BIOS call
constexpr std::uint32_t bios_call = 20;
constexpr std::uint32_t mode_set = 2'000;
constexpr std::uint32_t dos_call = 60;
constexpr std::uint32_t memory_block = 0;  // block copies and fills: the program's own work
}  // namespace cost

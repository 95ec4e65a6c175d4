// platform/idle.h — the tops of pure polling loops and of count waits, marked so the machine may
// skip passes.
#pragma once
#include <cstdint>

// Marks the top of a loop whose every pass does only input polls and tick reads and acts
// only on what they return and on `state` (the loop's own variables that a pass may
// change). The machine may then skip passes that would repeat the last one exactly, with
// the clock moving on as they would have moved it. Costs nothing and changes nothing else.
void poll_loop_top(std::uint32_t state);

// Marks the top of a loop whose every pass only reads the timer's channel 0 count: it ends
// once `remaining` is 0, or is 1 and the count is at or below `target`; it takes 1 from
// `remaining` when the count rises above `previous`, the count it read last. The machine
// may then skip reads that would change nothing but `previous`, with the clock moving on as
// they would have moved it. Costs nothing and changes nothing else.
void count_wait_top(std::uint16_t previous, std::uint16_t target, std::uint32_t remaining);

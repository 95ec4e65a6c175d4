// platform/idle.h — the top of a pure polling loop, marked so the machine may skip passes.
#pragma once
#include <cstdint>

// Marks the top of a loop whose every pass does only input polls and tick reads and acts
// only on what they return and on `state` (the loop's own variables that a pass may
// change). The machine may then skip passes that would repeat the last one exactly, with
// the clock moving on as they would have moved it. Costs nothing and changes nothing else.
void poll_loop_top(std::uint32_t state);

// platform/idle.cpp — the marks of pure polling loops and count waits, over the machine.
#include "platform/idle.h"

#include "platform/machine/machine.h"

void poll_loop_top(std::uint32_t state)
{
    current_machine().poll_loop_top(state);
}

void count_wait_top(std::uint16_t previous, std::uint16_t target, std::uint32_t remaining)
{
    current_machine().count_wait_top(previous, target, remaining);
}

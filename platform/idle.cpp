// platform/idle.cpp — the pure polling loop mark, over the machine.
#include "platform/idle.h"

#include "platform/machine/machine.h"

void poll_loop_top(std::uint32_t state)
{
    current_machine().poll_loop_top(state);
}

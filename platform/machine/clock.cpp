// platform/machine/clock.cpp — the real-time clock's sleep, as short as the host allows.
#include "platform/machine/clock.h"

#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

void RealClock::sleep(std::uint64_t clocks)
{
    if (!clocks) return;
#if defined(__linux__)
    // The kernel may end a sleep up to 50 us late by default; a delay's slices want less.
    thread_local const bool slack_set = prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0) == 0;
    (void)slack_set;
#endif
    std::this_thread::sleep_for(std::chrono::nanoseconds(clocks * 1'000'000'000ull / pit_input_hz));
}

// host/web/web_clock.cpp — machine clocks from the page's monotonic clock.
#include "host/web/web_clock.h"

#include "host/web/page.h"

std::uint64_t PageWallClock::now_clocks()
{
    // From the page's time origin (its navigation); microseconds first, so that the clock
    // never runs backwards through rounding.
    const auto us = static_cast<std::uint64_t>(fg_now_ms() * 1000.0);
    return us / 1'000'000u * pit_input_hz + us % 1'000'000u * pit_input_hz / 1'000'000u;
}

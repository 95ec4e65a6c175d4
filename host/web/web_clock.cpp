// host/web/web_clock.cpp — machine clocks from the page's monotonic clock.
#include "host/web/web_clock.h"

#include "host/web/page.h"

PageWallClock::PageWallClock() : start_ms_(fg_now_ms()) {}

std::uint64_t PageWallClock::now_clocks()
{
    // Microseconds first, so that the clock never runs backwards through rounding.
    const auto us = static_cast<std::uint64_t>((fg_now_ms() - start_ms_) * 1000.0);
    return us / 1'000'000u * pit_input_hz + us % 1'000'000u * pit_input_hz / 1'000'000u;
}

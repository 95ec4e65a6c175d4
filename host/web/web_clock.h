// host/web/web_clock.h — real time on a web page: the page's monotonic clock under the
// machine's real-time clock (the same rule as the window's), and a delay's sleep handed to
// the front-end, which gives the thread back to the browser.
#pragma once
#include <functional>

#include "platform/machine/clock.h"

class PageWallClock final : public WallClock {
public:
    std::uint64_t now_clocks() override;  // 0 at the page's navigation
    void sleep(std::uint64_t clocks) override
    {
        if (clocks && sleeper_) sleeper_(clocks);
    }
    // Who sleeps for the clock (nullptr: a delay spins).
    void set_sleeper(std::function<void(std::uint64_t)> sleeper) { sleeper_ = std::move(sleeper); }

private:
    std::function<void(std::uint64_t)> sleeper_;
};

// host/web/web_clock.h — the machine clock on a web page: real time from the page's clock,
// and a delay's sleep handed to the front-end, which gives the thread back to the browser.
#pragma once
#include <functional>

#include "platform/machine/clock.h"

class WebClock final : public MachineClock {
public:
    WebClock();
    std::uint64_t now_clocks() const override;
    void charge(std::uint32_t) override {}
    void advance_to(std::uint64_t) override {}
    bool is_virtual() const override { return false; }
    void sleep(std::uint64_t clocks) override
    {
        if (clocks && sleeper_) sleeper_(clocks);
    }
    // Who sleeps for the clock (nullptr: a delay spins).
    void set_sleeper(std::function<void(std::uint64_t)> sleeper) { sleeper_ = std::move(sleeper); }

private:
    double start_ms_;
    std::function<void(std::uint64_t)> sleeper_;
};

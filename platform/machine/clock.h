// platform/machine/clock.h — the one machine clock, counted in timer input clocks.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/timer.h"  // pit_input_hz

// Machine time in timer input clocks (1 / 1,193,182 s) since the machine started.
class MachineClock {
public:
    virtual ~MachineClock() = default;
    virtual std::uint64_t now_clocks() const = 0;
    // What one platform call costs; virtual time advances by it, real time ignores it.
    virtual void charge(std::uint32_t clocks) = 0;
    // Lets a front-end move time forward while nothing runs (virtual time only).
    virtual void advance_to(std::uint64_t clocks) = 0;
    virtual bool is_virtual() const = 0;
    // Real time only: lets the host thread sleep about this many clocks while a delay polls.
    virtual void sleep(std::uint64_t clocks) = 0;
    // Real time: the host thread slept on purpose (an idle wait); machine time may catch up at
    // once.
    virtual void note_host_sleep() {}
};

// Headless: deterministic, each platform call costs a fixed number of clocks.
class VirtualClock final : public MachineClock {
public:
    std::uint64_t now_clocks() const override { return now_; }
    void charge(std::uint32_t clocks) override { now_ += clocks; }
    void advance_to(std::uint64_t clocks) override
    {
        if (clocks > now_) now_ = clocks;
    }
    bool is_virtual() const override { return true; }
    void sleep(std::uint64_t) override {}
    // The count itself, for the machine, which charges every platform call to it.
    std::uint64_t& count() { return now_; }

private:
    std::uint64_t now_ = 0;
};

// Rounded to the nearest clock.
constexpr std::uint64_t clocks_from_ms(std::uint64_t ms)
{
    return (ms * pit_input_hz + 500) / 1000;
}
constexpr double ms_from_clocks(std::uint64_t clocks)
{
    return clocks * 1000.0 / pit_input_hz;
}

// Channel 0's count runs through its whole range once in this many clocks.
constexpr std::uint64_t count_period_clocks = 32'768;

// Where real time comes from: the host's monotonic clock, a web page's, or a test's.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::uint64_t now_clocks() = 0;        // since some fixed start; never falls
    virtual void sleep(std::uint64_t clocks) = 0;  // the thread sleeps about this long, or more
};

// The host's steady clock; a sleep as short as the host allows.
class SteadyWallClock final : public WallClock {
public:
    static std::uint64_t clocks_at(std::chrono::steady_clock::time_point t);
    std::uint64_t now_clocks() override;
    void sleep(std::uint64_t clocks) override;
};

// Real time (the window, the web page): machine time follows the wall clock, but no platform
// call sees it jump. Each call moves it forward by at most catch_up_factor times what the
// call costs in virtual time (at least one clock), so that when the host has put the thread
// off the processor, machine time lags and then catches up through the calls that follow,
// each as fast as virtual time would move or a little faster: a counted delay neither ends
// early nor misses a count wrap, and every tone and silence lasts what it lasts headless. A
// step that would pass a wrap of channel 0's count stops one clock before it, and the next
// moves one clock, onto it: a delay's first two reads then see the wrap as the PC's did.
// Only a sleep the clock chose (a delay's pacing) or the front-end chose (an idle wait, then
// note_host_sleep) moves it further. A port access moves it on by exactly its cost, as in
// virtual time, however fast or slow the host did it, up to max_lead_clocks ahead of the
// wall: the speaker's programming between two delays then takes what it takes headless, the
// next delay's reads wait for the wall to come level, and other calls make up any lag.
class RealClock final : public MachineClock {
public:
    static constexpr std::uint32_t catch_up_factor = 2;
    static constexpr std::uint64_t max_lead_clocks = clocks_from_ms(1) / 2;

    RealClock();  // on the host's steady clock
    explicit RealClock(std::unique_ptr<WallClock> wall);
    // Machine time 0 at this reading of the wall clock (no later than now): the time since
    // then is lag, which the first calls make up as after any stall.
    RealClock(std::unique_ptr<WallClock> wall, std::uint64_t started_at);

    // Machine thread; a sound thread may read it too.
    std::uint64_t now_clocks() const override { return now_.load(std::memory_order_relaxed); }
    void charge(std::uint32_t clocks) override;
    // A port access: its cost (see above).
    void charge_owed(std::uint32_t clocks);
    void advance_to(std::uint64_t) override {}
    bool is_virtual() const override { return false; }
    // Sleeps until machine time has moved `clocks` on (at once if it lags that much); a sleep
    // that ends late moves it no further, the rest is lag.
    void sleep(std::uint64_t clocks) override;
    void note_host_sleep() override;
    // How far machine time is behind the wall clock now.
    std::uint64_t lag_clocks();

private:
    // Reads the wall clock (and keeps what it read).
    std::uint64_t wall_now() { return seen_wall_ = wall_->now_clocks() - wall_start_; }
    void step(std::uint64_t now, std::uint64_t clocks);

    std::unique_ptr<WallClock> wall_;
    std::uint64_t wall_start_;
    // The wall clock's last reading. The wall only moves on, so while machine time lags this
    // by more than a step, or a port access stays within the lead of it, a call need not
    // read it again (on a web page every reading is a call out of the module).
    std::uint64_t seen_wall_ = 0;
    std::atomic<std::uint64_t> now_{0};
};

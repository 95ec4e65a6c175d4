// platform/machine/clock.h — the one machine clock, counted in timer input clocks.
#pragma once
#include <chrono>
#include <cstdint>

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

private:
    std::uint64_t now_ = 0;
};

// Windowed: machine time is real time since construction.
class RealClock final : public MachineClock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    std::uint64_t now_clocks() const override
    {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start_)
                            .count();
        const auto n = static_cast<std::uint64_t>(ns);
        return n / 1'000'000'000u * pit_input_hz +
               n % 1'000'000'000u * pit_input_hz / 1'000'000'000u;
    }
    void charge(std::uint32_t) override {}
    void advance_to(std::uint64_t) override {}
    bool is_virtual() const override { return false; }
    void sleep(std::uint64_t clocks) override;
    std::chrono::steady_clock::time_point start() const { return start_; }

private:
    std::chrono::steady_clock::time_point start_;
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

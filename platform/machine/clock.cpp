// platform/machine/clock.cpp — the real-time clock: machine time after the wall clock, never
// jumping, and the host's sleeps as short as it allows.
#include "platform/machine/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

std::uint64_t SteadyWallClock::clocks_at(std::chrono::steady_clock::time_point t)
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    const auto n = static_cast<std::uint64_t>(ns);
    return n / 1'000'000'000u * pit_input_hz + n % 1'000'000'000u * pit_input_hz / 1'000'000'000u;
}

std::uint64_t SteadyWallClock::now_clocks()
{
    return clocks_at(std::chrono::steady_clock::now());
}

void SteadyWallClock::sleep(std::uint64_t clocks)
{
    if (!clocks) return;
#if defined(__linux__)
    // The kernel may end a sleep up to 50 us late by default; a delay's slices want less.
    thread_local const bool slack_set = prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0) == 0;
    (void)slack_set;
#endif
    std::this_thread::sleep_for(std::chrono::nanoseconds(clocks * 1'000'000'000ull / pit_input_hz));
}

RealClock::RealClock() : RealClock(std::make_unique<SteadyWallClock>()) {}

RealClock::RealClock(std::unique_ptr<WallClock> wall)
    : wall_(std::move(wall)), wall_start_(wall_->now_clocks())
{
}

RealClock::RealClock(std::unique_ptr<WallClock> wall, std::uint64_t started_at)
    : wall_(std::move(wall)), wall_start_(std::min(started_at, wall_->now_clocks()))
{
}

// Moves machine time on by `clocks`, but never past a wrap of channel 0's count in one step
// of more than a clock.
void RealClock::step(std::uint64_t now, std::uint64_t clocks)
{
    const std::uint64_t wrap = (now / count_period_clocks + 1) * count_period_clocks;
    if (clocks > 1 && now + clocks >= wrap) clocks = now + 1 < wrap ? wrap - 1 - now : 1;
    now_.store(now + clocks, std::memory_order_relaxed);
}

void RealClock::charge(std::uint32_t clocks)
{
    const std::uint64_t now = now_clocks();
    const std::uint64_t bound = std::uint64_t{catch_up_factor} * std::max<std::uint32_t>(clocks, 1);
    const std::uint64_t wall = seen_wall_ >= now + bound ? seen_wall_ : wall_now();
    if (wall <= now) return;
    step(now, std::min(wall - now, bound));
}

void RealClock::charge_owed(std::uint32_t clocks)
{
    const std::uint64_t now = now_clocks();
    std::uint64_t by = clocks;
    if (now + by > seen_wall_ + max_lead_clocks) {
        const std::uint64_t wall = wall_now();
        if (now + by > wall + max_lead_clocks)
            by = wall + max_lead_clocks > now ? wall + max_lead_clocks - now : 0;
    }
    if (by) step(now, by);
}

void RealClock::sleep(std::uint64_t clocks)
{
    if (!clocks) return;
    const std::uint64_t target = now_clocks() + clocks;
    const std::uint64_t wall = wall_now();
    if (wall < target) wall_->sleep(target - wall);
    now_.store(std::min(target, std::max(wall_now(), now_clocks())), std::memory_order_relaxed);
}

void RealClock::note_host_sleep()
{
    now_.store(std::max(wall_now(), now_clocks()), std::memory_order_relaxed);
}

std::uint64_t RealClock::lag_clocks()
{
    const std::uint64_t wall = wall_now(), now = now_clocks();
    return wall > now ? wall - now : 0;
}

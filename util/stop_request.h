// util/stop_request.h — a stop asked for from outside the run (a signal): set
// from a signal handler, it ends the run at the machine's next platform call; a camera that
// waits (for a helper process, a first frame) may look at it to give up early.
#pragma once
#include <atomic>

namespace stop_detail {
inline std::atomic<int> status{-1};  // the run's exit status once a stop is asked for
}

// Async-signal-safe (a lock-free atomic); the first request wins.
inline void request_stop(int exit_status) noexcept
{
    int none = -1;
    stop_detail::status.compare_exchange_strong(none, exit_status);
}
inline bool stop_requested() noexcept
{
    return stop_detail::status.load(std::memory_order_relaxed) >= 0;
}
inline int requested_stop_status() noexcept
{
    return stop_detail::status.load();
}
inline void clear_stop_request() noexcept
{
    stop_detail::status.store(-1);
}

// platform/machine/speaker.h — the PC speaker gate (port 0x61) and its timeline of changes.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

// One change of what the speaker plays, at a machine time in timer input clocks.
// divisor is channel 2's count, 1 to 65,536 (a programmed 0 means 65,536);
// the tone is a square wave of 1,193,182 / divisor Hz while on is true.
struct SpeakerEvent {
    std::uint64_t clock = 0;
    bool on = false;
    std::uint32_t divisor = 65536;
};

// Collects speaker changes. Sinks (a WAV file, a sound device) take events with
// copy_since(); the machine thread appends, a sound thread may read. The machine thread
// never waits for the sound thread: while that holds the lock (and may have been put off
// the processor), new events wait aside until the next record or flush.
class SpeakerTimeline {
public:
    void record(const SpeakerEvent& e)
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            waiting_.push_back(e);
            has_waiting_ = true;
            return;
        }
        move_waiting();
        events_.push_back(e);
    }
    // Machine thread: hands over events that waited aside, if the lock is free; whether
    // none waits now.
    bool flush()
    {
        if (!has_waiting_) return true;
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock()) move_waiting();
        return !has_waiting_;
    }
    // Events from index first on; returns the index to pass next time.
    std::size_t copy_since(std::size_t first, std::vector<SpeakerEvent>& out) const
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = first; i < events_.size(); ++i) out.push_back(events_[i]);
        return events_.size();
    }
    // Machine thread: every event so far.
    std::vector<SpeakerEvent> all() const
    {
        std::lock_guard lock(mutex_);
        std::vector<SpeakerEvent> out = events_;
        out.insert(out.end(), waiting_.begin(), waiting_.end());
        return out;
    }

private:
    void move_waiting()
    {
        if (!has_waiting_) return;
        events_.insert(events_.end(), waiting_.begin(), waiting_.end());
        waiting_.clear();
        has_waiting_ = false;
    }

    mutable std::mutex mutex_;
    std::vector<SpeakerEvent> events_;
    std::vector<SpeakerEvent> waiting_;  // machine thread only
    bool has_waiting_ = false;           // machine thread only
};

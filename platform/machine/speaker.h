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
// take_since(); the machine thread appends, a sound thread may read.
class SpeakerTimeline {
public:
    void record(const SpeakerEvent& e)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(e);
    }
    // Events from index first on; returns the index to pass next time.
    std::size_t copy_since(std::size_t first, std::vector<SpeakerEvent>& out) const
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = first; i < events_.size(); ++i) out.push_back(events_[i]);
        return events_.size();
    }
    std::vector<SpeakerEvent> all() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SpeakerEvent> events_;
};

// platform/machine/speaker.h — the PC speaker gate (port 0x61) and its timeline of changes.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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

// What the timeline keeps of the changes it was given.
enum class SpeakerHistory {
    all,         // every change, for a test or a tool that reads the whole run
    until_read,  // each change until copy_since() has taken it (one reader: a sound device)
    none,        // nothing: the listener, if any, has seen each change
};

// Collects speaker changes. Sinks (a WAV file, a sound device) take events with
// copy_since() or see each one through the listener; the machine thread appends, a sound
// thread may read. Indices count every change kept or let go. The machine thread never
// waits for the sound thread: while that holds the lock (and may have been put off the
// processor), new events wait aside until the next record or flush.
class SpeakerTimeline {
public:
    // A reader that falls this far behind loses the oldest changes (a stalled device).
    static constexpr std::size_t max_unread = 1 << 16;

    // Machine thread, before any reader starts.
    void set_history(SpeakerHistory history)
    {
        std::lock_guard lock(mutex_);
        move_waiting();
        history_ = history;
        if (history_ == SpeakerHistory::none) {
            events_.clear();
            first_ = recorded_;
        }
    }
    // Called on the machine thread with each change as it is recorded.
    void set_listener(std::function<void(const SpeakerEvent&)> listener)
    {
        listener_ = std::move(listener);
    }

    void record(const SpeakerEvent& e)
    {
        if (listener_) listener_(e);
        if (history_ == SpeakerHistory::none) return;
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            waiting_.push_back(e);
            has_waiting_ = true;
            return;
        }
        move_waiting();
        append(e);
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
    // Events from index first on (or from the oldest kept); returns the index to pass next
    // time. In until_read, what was copied is let go.
    std::size_t copy_since(std::size_t first, std::vector<SpeakerEvent>& out) const
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = std::max(first, first_); i < recorded_; ++i)
            out.push_back(events_[i - first_]);
        if (history_ == SpeakerHistory::until_read) {
            events_.clear();
            first_ = recorded_;
        }
        return recorded_;
    }
    // Machine thread: every change kept (the whole run in SpeakerHistory::all).
    std::vector<SpeakerEvent> all() const
    {
        std::lock_guard lock(mutex_);
        std::vector<SpeakerEvent> out(events_.begin(), events_.end());
        out.insert(out.end(), waiting_.begin(), waiting_.end());
        return out;
    }
    // Machine thread: how many changes are held.
    std::size_t kept() const
    {
        std::lock_guard lock(mutex_);
        return events_.size() + waiting_.size();
    }

private:
    void append(const SpeakerEvent& e)
    {
        events_.push_back(e);
        ++recorded_;
        if (history_ == SpeakerHistory::until_read && events_.size() > max_unread) {
            events_.pop_front();
            ++first_;
        }
    }
    void move_waiting()
    {
        if (!has_waiting_) return;
        for (const SpeakerEvent& e : waiting_) append(e);
        waiting_.clear();
        has_waiting_ = false;
    }

    mutable std::mutex mutex_;
    SpeakerHistory history_ = SpeakerHistory::all;
    std::function<void(const SpeakerEvent&)> listener_;
    // A read lets go of what it took in until_read, hence mutable.
    mutable std::deque<SpeakerEvent> events_;
    mutable std::size_t first_ = 0;      // index of events_.front()
    std::size_t recorded_ = 0;           // changes handed to events_ so far
    std::vector<SpeakerEvent> waiting_;  // machine thread only
    bool has_waiting_ = false;           // machine thread only
};

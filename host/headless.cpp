// host/headless.cpp — script events applied on the machine's clock.
//
// In virtual time an event takes effect at its clock, as the program's polls meet it. On the
// wall clock the program may be slower than the script (the host descheduled it, or drawing
// took real time), so an event waits, at most hold_limit, while the program has not yet
// taken the one before it: a press or a release until a read of the mouse has seen the
// button change before it (a click whose release it never saw would not count), a key while
// the BIOS buffer is full. Later events wait behind it, so the order stays.
#include "host/headless.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/options.h"
#include "host/png_writer.h"
#include "host/render/screen_image.h"
#include "platform/machine/exits.h"
#include "platform/machine/machine.h"
#include "util/printable.h"

namespace {

// Long enough for a program far behind its script to catch up; a program that reads no
// input for longer would have lost the event headless too.
constexpr std::uint64_t hold_limit = clocks_from_ms(10'000);
// Input polls closer than this: the program is waiting for input.
constexpr std::uint64_t spinning_gap = clocks_from_ms(2);
// The program is left to spin this long after an event, to take it at once.
constexpr std::uint64_t idle_after = clocks_from_ms(20);
// Silences shorter than this after a speaker change belong to the sound that plays.
constexpr std::uint64_t sound_gap = clocks_from_ms(5);
constexpr std::uint64_t longest_idle_wait = clocks_from_ms(50);
constexpr std::uint64_t shortest_idle_wait = clocks_from_ms(1);

}  // namespace

HeadlessFrontend::HeadlessFrontend(Machine& machine, Script script,
                                   std::function<void(const std::string&)> turn_filter,
                                   bool stop_when_done)
    : machine_(machine), events_(std::move(script)), next_clock_(events_.next_clock()),
      turn_filter_(std::move(turn_filter)), stop_when_done_(stop_when_done),
      real_time_(!machine.is_virtual_time())
{
    set_wake_clock();
}

// Nothing happens before the next event, or before the script's end once it has run out.
void HeadlessFrontend::set_wake_clock()
{
    wake_clock = next_clock_;
    if (stop_when_done_ && events_.done() && !held_)
        wake_clock = std::min(wake_clock, events_.end_clock());
}

void HeadlessFrontend::on_call(CallKind kind)
{
    const std::uint64_t now = machine_.now();
    if (now >= next_clock_) {
        for (;;) {
            if (!held_) {
                if (events_.done() || events_.next_clock() > now) break;
                held_ = events_.next();
            }
            if (!ready(*held_, now)) break;
            apply(*held_);
            held_.reset();
            last_event_ = now;
        }
        next_clock_ = held_ ? held_->clock : events_.next_clock();
        set_wake_clock();
    }
    if (stop_when_done_ && kind == CallKind::input_poll && events_.done() && !held_ &&
        now >= events_.end_clock())
        throw HostStop{exit_script_ran_out};
    if (real_time_ && stop_when_done_ && kind == CallKind::input_poll) idle_wait(now);
}

bool HeadlessFrontend::ready(const ScriptEvent& e, std::uint64_t now)
{
    if (!real_time_ || now - e.clock >= hold_limit) return true;
    switch (e.kind) {
    case ScriptEvent::Kind::press:
    case ScriptEvent::Kind::release:
        return !button_unseen_ || machine_.mouse.state_reads() > button_reads_;
    case ScriptEvent::Kind::key:
        return e.key_dropped || machine_.keyboard.size() < KeyboardBuffer::capacity;
    default:
        return true;
    }
}

// On the wall clock, a program that spins on input polls while the script has nothing for
// it sleeps until the next event, the next BIOS tick, or 50 ms, whichever comes first; never
// within a sound, nor while a key waits in the buffer.
void HeadlessFrontend::idle_wait(std::uint64_t now)
{
    const bool spinning = last_poll_ && now >= last_poll_ && now - last_poll_ < spinning_gap;
    last_poll_ = now;
    if (const std::uint64_t changes = machine_.timer.speaker_changes();
        changes != speaker_changes_) {
        speaker_changes_ = changes;
        speaker_changed_ = now;
    }
    if (!spinning || held_ || now - last_event_ < idle_after || machine_.keyboard.size() ||
        machine_.timer.speaker_on() || now - speaker_changed_ < sound_gap)
        return;
    std::uint64_t until = std::min(wake_clock, now + longest_idle_wait);
    until = std::min(until, (now / 65'536 + 1) * 65'536);
    if (until <= now || until - now < shortest_idle_wait) return;
    std::this_thread::sleep_for(
        std::chrono::nanoseconds((until - now) * 1'000'000'000ull / pit_input_hz));
    machine_.clock().note_host_sleep();
    last_poll_ = machine_.now();
}

void HeadlessFrontend::apply(const ScriptEvent& e)
{
    MouseDriver& mouse = machine_.mouse;
    switch (e.kind) {
    case ScriptEvent::Kind::move:
        mouse.move_to(e.x, e.y);
        break;
    case ScriptEvent::Kind::press:
        mouse.press(e.button);
        button_unseen_ = true;
        button_reads_ = mouse.state_reads();
        break;
    case ScriptEvent::Kind::release:
        mouse.release(e.button);
        button_unseen_ = true;
        button_reads_ = mouse.state_reads();
        break;
    case ScriptEvent::Kind::key:
        if (!e.key_dropped) machine_.keyboard.push(e.key);
        break;
    case ScriptEvent::Kind::filter:
        if (turn_filter_) turn_filter_(e.text);
        break;
    case ScriptEvent::Kind::screenshot: {
        std::string error;
        if (!write_png(e.text, render_screen_now(machine_), &error)) {
            problems_.push_back(error);
            std::fprintf(stderr, "frameget: screenshot %s\n", printable(error).c_str());
        }
        break;
    }
    }
}

// host/headless.cpp — script events applied on the machine's clock.
#include "host/headless.h"

#include <algorithm>
#include <cstdio>

#include "host/png_writer.h"
#include "host/render/screen_image.h"
#include "platform/machine/exits.h"
#include "platform/machine/machine.h"
#include "platform/machine/printable.h"

HeadlessFrontend::HeadlessFrontend(Machine& machine, Script script,
                                   std::function<void(const std::string&)> turn_filter,
                                   bool stop_when_done)
    : machine_(machine), events_(std::move(script)), next_clock_(events_.next_clock()),
      turn_filter_(std::move(turn_filter)), stop_when_done_(stop_when_done)
{
    set_wake_clock();
}

// Nothing happens before the next event, or before the script's end once it has run out.
void HeadlessFrontend::set_wake_clock()
{
    wake_clock = next_clock_;
    if (stop_when_done_ && events_.done()) wake_clock = std::min(wake_clock, events_.end_clock());
}

void HeadlessFrontend::on_call(CallKind kind)
{
    const std::uint64_t now = machine_.now();
    if (now >= next_clock_) {
        while (!events_.done() && events_.next_clock() <= now) apply(events_.next());
        next_clock_ = events_.next_clock();
        set_wake_clock();
    }
    if (stop_when_done_ && kind == CallKind::input_poll && events_.done() &&
        now >= events_.end_clock())
        throw HostStop{75};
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
        break;
    case ScriptEvent::Kind::release:
        mouse.release(e.button);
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

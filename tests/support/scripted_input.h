// tests/support/scripted_input.h — a front-end for unit tests: presses, releases, moves and
// keys at chosen machine times, a look at the machine after every platform call, and a
// stop (HostStop at the next input poll) once the scenario is over.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/exits.h"
#include "platform/machine/machine.h"

constexpr std::uint64_t at_ms(double ms)
{
    return static_cast<std::uint64_t>(ms * pit_input_hz / 1000.0);
}

struct InputStep {
    enum class Kind { move, press, release, key, stop, call } kind;
    std::uint64_t clock = 0;
    int x = 0, y = 0;
    std::uint16_t button = 0;
    BiosKey key{};
    std::function<void(Machine&)> action;  // Kind::call: runs once at its time
};

inline InputStep move_at(double ms, int x, int y)
{
    return {InputStep::Kind::move, at_ms(ms), x, y, 0, {}, {}};
}
inline InputStep press_at(double ms, std::uint16_t button)
{
    return {InputStep::Kind::press, at_ms(ms), 0, 0, button, {}, {}};
}
inline InputStep release_at(double ms, std::uint16_t button)
{
    return {InputStep::Kind::release, at_ms(ms), 0, 0, button, {}, {}};
}
inline InputStep key_at(double ms, std::uint8_t scan, std::uint8_t character)
{
    return {InputStep::Kind::key, at_ms(ms), 0, 0, 0, BiosKey{scan, character}, {}};
}
inline InputStep stop_at(double ms)
{
    return {InputStep::Kind::stop, at_ms(ms), 0, 0, 0, {}, {}};
}
inline InputStep call_at(double ms, std::function<void(Machine&)> action)
{
    return {InputStep::Kind::call, at_ms(ms), 0, 0, 0, {}, std::move(action)};
}

// Steps must come in time order. A HostStop thrown by the stop step carries status 1.
class ScriptedInput : public Frontend {
public:
    ScriptedInput(Machine& machine, std::vector<InputStep> steps)
        : machine_(machine), steps_(std::move(steps))
    {
        machine_.attach_frontend(this);
    }
    ~ScriptedInput() override { machine_.attach_frontend(nullptr); }

    // Runs after every platform call, once the steps due have been applied.
    std::function<void(Machine&, CallKind)> watch;

    void on_call(CallKind kind) override
    {
        const std::uint64_t now = machine_.now();
        while (next_ < steps_.size() && steps_[next_].clock <= now) {
            InputStep& s = steps_[next_++];
            switch (s.kind) {
            case InputStep::Kind::move:
                machine_.mouse.move_to(s.x, s.y);
                break;
            case InputStep::Kind::press:
                machine_.mouse.press(s.button);
                break;
            case InputStep::Kind::release:
                machine_.mouse.release(s.button);
                break;
            case InputStep::Kind::key:
                machine_.keyboard.push(s.key);
                break;
            case InputStep::Kind::stop:
                stopping_ = true;
                break;
            case InputStep::Kind::call:
                s.action(machine_);
                break;
            }
        }
        if (watch) watch(machine_, kind);
        if (stopping_ && kind == CallKind::input_poll) throw HostStop{1};
    }

private:
    Machine& machine_;
    std::vector<InputStep> steps_;
    std::size_t next_ = 0;
    bool stopping_ = false;
};

// host/headless.h — the headless front-end: applies a script's input events as machine time
// reaches them, takes its screenshots, and ends the run when the script has run out. It
// also plays a window's script, which the window calls first on every platform call.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/script.h"
#include "platform/machine/frontend.h"

class Machine;

class HeadlessFrontend final : public Frontend {
public:
    // stop_when_done: end the run (status 75) at the first input poll after the script ran
    // out; a window's script leaves the user in charge instead. A headless run on the wall
    // clock sleeps in input polls that wait for nothing the script has yet to give.
    HeadlessFrontend(Machine& machine, Script script,
                     std::function<void(const std::string&)> turn_filter,
                     bool stop_when_done = true);
    void on_call(CallKind kind) override;
    const std::vector<std::string>& problems() const { return problems_; }

private:
    bool ready(const ScriptEvent& e, std::uint64_t now);
    void apply(const ScriptEvent& e);
    void set_wake_clock();
    void idle_wait(std::uint64_t now);
    Machine& machine_;
    ScriptEvents events_;
    std::uint64_t next_clock_;
    std::function<void(const std::string&)> turn_filter_;
    bool stop_when_done_;
    std::vector<std::string> problems_;

    // Real time only: the event that waits for the program to take the one before it.
    bool real_time_;
    std::optional<ScriptEvent> held_;
    bool button_unseen_ = false;      // the last button change, not yet seen by a state read
    std::uint64_t button_reads_ = 0;  // the mouse's state reads when it was made
    // The idle wait of a headless run on the wall clock.
    std::uint64_t last_poll_ = 0, last_event_ = 0, speaker_changed_ = 0, speaker_changes_ = 0;
};

// host/headless.h — the headless front-end: applies a script's input events as machine time
// reaches them, takes its screenshots, and ends the run when the script has run out.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/script.h"
#include "platform/machine/frontend.h"

class Machine;

class HeadlessFrontend final : public Frontend {
public:
    // stop_when_done: end the run (status 75) at the first input poll after the script ran
    // out; a window's script leaves the user in charge instead.
    HeadlessFrontend(Machine& machine, Script script,
                     std::function<void(const std::string&)> turn_filter,
                     bool stop_when_done = true);
    void on_call(CallKind kind) override;
    const std::vector<std::string>& problems() const { return problems_; }

private:
    void apply(const ScriptEvent& e);
    void set_wake_clock();
    Machine& machine_;
    ScriptEvents events_;
    std::uint64_t next_clock_;
    std::function<void(const std::string&)> turn_filter_;
    bool stop_when_done_;
    std::vector<std::string> problems_;
};

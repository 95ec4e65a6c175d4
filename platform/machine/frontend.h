// platform/machine/frontend.h — the hook through which a front-end (window or headless
// runner) sees every platform call: it feeds input, presents the screen, ends the run.
#pragma once
#include <cstdint>

enum class CallKind { port, timer, input_poll, video, dos, other };

class Frontend {
public:
    virtual ~Frontend() = default;
    // After the call's cost has been charged to the clock. May throw HostStop, but only
    // for CallKind::input_poll, so a run never ends inside a file write.
    virtual void on_call(CallKind kind) = 0;

    // In virtual time the machine calls on_call only once its clock has reached this (0,
    // the default: every call). A front-end with nothing due before some time sets it to
    // that time, so calls before it cost nothing. Real time calls on every call.
    std::uint64_t wake_clock = 0;
};

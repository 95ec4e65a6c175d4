// host/click_hold.h — the host's mouse buttons to the mouse driver, each held down at least
// a moment, so that a click faster than the program's polls (a tap on a touchpad, a
// synthetic click) is still seen, as a scripted click is. The window and the page share it.
// Changed on purpose [click-hold]: a PC mouse driver reported the state only, and such clicks were
// lost.
#pragma once
#include <cstdint>

class MouseDriver;

class ClickHold {
public:
    static constexpr double shortest_click_ms = 50.0;

    explicit ClickHold(MouseDriver& mouse) : mouse_(mouse) {}
    // A button (1 left, 2 right, 4 middle) went down or up at this host time.
    void button(std::uint16_t bit, bool down, double now_ms);
    // Lets go of the buttons whose shortest click has passed.
    void release_due(double now_ms);
    // The host lost the input focus: every button is up at once.
    void release_all();
    // The host time of the next delayed release, or `otherwise` when none waits.
    double next_release_ms(double otherwise) const;

private:
    static int index(std::uint16_t bit) { return bit == 1 ? 0 : bit == 2 ? 1 : 2; }

    MouseDriver& mouse_;
    double pressed_at_ms_[3] = {0, 0, 0};  // left, right, middle
    std::uint16_t release_pending_ = 0;
};

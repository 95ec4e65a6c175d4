// host/keyboard/typematic.h — what the keyboard puts into the BIOS buffer while the user
// types: one key per press, typematic repeat of the last key held (after 500 ms, then
// about 10.9 a second, as the PC's default), and the code built from Alt plus keypad
// digits, delivered with scan code 0 when Alt is let go. Times are host milliseconds.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/keyboard/pc_keys.h"
#include "platform/machine/keyboard_bios.h"

class KeyboardFeeder {
public:
    static constexpr double repeat_delay_ms = 500.0;
    static constexpr double repeat_period_ms = 1000.0 / 10.9;

    explicit KeyboardFeeder(KeyboardBuffer& buffer) : buffer_(buffer) {}

    // A key went down (the host's own repeats are not passed here).
    void key_down(const PcKey& key, Modifiers mods, bool num_lock, double now_ms);
    void key_up(const PcKey& key);
    // Alt was let go: a code typed on the keypad meanwhile goes into the buffer.
    void alt_released();
    // The repeats of the held key that are due by now, with the modifiers held now.
    void tick(Modifiers mods, bool num_lock, double now_ms);
    // Lets go of everything (the window lost the keyboard).
    void release_all();

    bool repeating() const { return held_ != nullptr; }
    double next_repeat_ms() const { return next_repeat_ms_; }  // while repeating
    std::size_t dropped() const { return dropped_; }           // keys that found the buffer full

private:
    void push(const PcKey& key, Modifiers mods, bool num_lock);
    KeyboardBuffer& buffer_;
    const PcKey* held_ = nullptr;
    double next_repeat_ms_ = 0;
    bool composing_ = false;
    unsigned compose_value_ = 0;
    std::size_t dropped_ = 0;
};

// host/keyboard/typematic.cpp — key presses, typematic repeat and Alt + keypad codes.
#include "host/keyboard/typematic.h"

namespace {
// The digit a keypad key stands for when typed with Alt, or -1.
int keypad_digit(const PcKey& key)
{
    if (!key.keypad || key.normal < '0' || key.normal > '9') return -1;
    return key.normal - '0';
}
}  // namespace

void KeyboardFeeder::push(const PcKey& key, Modifiers mods, bool num_lock)
{
    if (const auto k = bios_key_for(key, mods, num_lock))
        if (!buffer_.push(*k)) ++dropped_;
}

void KeyboardFeeder::key_down(const PcKey& key, Modifiers mods, bool num_lock, double now_ms)
{
    if (mods.alt && keypad_digit(key) >= 0) {
        composing_ = true;
        compose_value_ = (compose_value_ * 10 + static_cast<unsigned>(keypad_digit(key))) % 256;
        held_ = nullptr;
        return;
    }
    push(key, mods, num_lock);
    held_ = &key;
    next_repeat_ms_ = now_ms + repeat_delay_ms;
}

void KeyboardFeeder::key_up(const PcKey& key)
{
    if (held_ == &key) held_ = nullptr;
}

void KeyboardFeeder::alt_released()
{
    const BiosKey code{0, static_cast<std::uint8_t>(compose_value_)};
    if (composing_ && !buffer_.push(code)) ++dropped_;
    composing_ = false;
    compose_value_ = 0;
}

void KeyboardFeeder::tick(Modifiers mods, bool num_lock, double now_ms)
{
    if (!held_) return;
    // Catch up on every repeat that fell due; the buffer drops what does not fit.
    int guard = 0;
    while (now_ms >= next_repeat_ms_ && guard++ < 64) {
        push(*held_, mods, num_lock);
        next_repeat_ms_ += repeat_period_ms;
    }
    if (now_ms >= next_repeat_ms_) next_repeat_ms_ = now_ms + repeat_period_ms;
}

void KeyboardFeeder::release_all()
{
    held_ = nullptr;
    composing_ = false;
    compose_value_ = 0;
}

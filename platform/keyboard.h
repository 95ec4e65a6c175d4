// platform/keyboard.h — the BIOS keyboard services the program calls.
#pragma once
#include <cstdint>
#include <optional>

struct Key {
    std::uint8_t scan_code = 0;  // set 1; grey keys as the BIOS reports them to function 00h
    std::uint8_t character = 0;  // 0 for Alt combinations and most function keys
};

std::optional<Key> key_poll();  // function 01h, then 00h if a key waits; never waits

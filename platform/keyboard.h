// platform/keyboard.h — the BIOS keyboard services the program calls.
#pragma once
#include <cstdint>
#include <optional>

// Scan codes (set 1) of the keys the program acts on.
constexpr std::uint8_t scan_esc = 0x01;
constexpr std::uint8_t scan_backspace = 0x0E;
constexpr std::uint8_t scan_r = 0x13;
constexpr std::uint8_t scan_enter = 0x1C;
constexpr std::uint8_t scan_c = 0x2E;
constexpr std::uint8_t scan_space = 0x39;
constexpr std::uint8_t scan_up = 0x48;
constexpr std::uint8_t scan_keypad_minus = 0x4A;
constexpr std::uint8_t scan_left = 0x4B;
constexpr std::uint8_t scan_right = 0x4D;
constexpr std::uint8_t scan_keypad_plus = 0x4E;
constexpr std::uint8_t scan_down = 0x50;
constexpr std::uint8_t scan_delete = 0x53;

struct Key {
    std::uint8_t scan_code = 0;  // set 1; grey keys as the BIOS reports them to function 00h
    std::uint8_t character = 0;  // 0 for Alt combinations and most function keys
};

std::optional<Key> key_poll();  // function 01h, then 00h if a key waits; never waits

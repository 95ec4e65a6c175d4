// host/keyboard/pc_keys.h — the keys of a US PC keyboard and what the BIOS makes of them: set-1
// scan codes and characters, with Shift, Ctrl and Alt, the keypad following Num Lock, and the grey
// keys as functions 00h/01h report them. Both front-ends type through this table.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine/keyboard_bios.h"

struct PcKey {
    const char* name;                    // script name: "esc", "a", "kp_plus", "up" ...
    std::uint8_t scan;                   // make code, set 1
    std::uint8_t normal, shifted, ctrl;  // characters; 0xFF: the combination gives no key
    std::uint8_t alt_scan;  // scan code with Alt (0: same as scan); Alt gives character 0
    bool keypad = false;    // follows Num Lock
    bool grey = false;      // an extended key: character 0 through function 00h
};

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
};

const PcKey* find_pc_key(const std::string& name);
// What the BIOS buffers for this key, or nothing when the combination makes no key.
std::optional<BiosKey> bios_key_for(const PcKey& key, Modifiers mods, bool num_lock);
// The key at a physical position as the user's keyboard layout types it, the same on every
// backend: the scan code stays the position's (the program tells keys apart by it, and Ctrl
// and Alt keep the US table's meaning), while the character is the one the layout typed
// there (`typed`, a Unicode code point; 0 when it typed nothing) if that is printable ASCII,
// else what the US key in that position gives. Keypad and grey keys keep the table's
// characters, since they follow Num Lock, not the layout.
PcKey key_with_typed_character(const PcKey& key, std::uint32_t typed);
// The key and Shift state that type this character, for a script's `type`.
std::optional<std::pair<const PcKey*, bool>> key_for_character(char c);

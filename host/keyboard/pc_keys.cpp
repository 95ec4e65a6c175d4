// host/keyboard/pc_keys.cpp — the table of keys and the BIOS translation.
#include "host/keyboard/pc_keys.h"

#include <array>
#include <cstring>

namespace {

constexpr std::uint8_t no = 0xFF;

// name, scan, normal, shifted, ctrl, alt scan, keypad, grey
// clang-format off
constexpr PcKey keys[] = {
    {"esc", 0x01, 0x1B, 0x1B, 0x1B, 0},
    {"1", 0x02, '1', '!', no, 0x78},   {"2", 0x03, '2', '@', 0x00, 0x79},
    {"3", 0x04, '3', '#', no, 0x7A},   {"4", 0x05, '4', '$', no, 0x7B},
    {"5", 0x06, '5', '%', no, 0x7C},   {"6", 0x07, '6', '^', 0x1E, 0x7D},
    {"7", 0x08, '7', '&', no, 0x7E},   {"8", 0x09, '8', '*', no, 0x7F},
    {"9", 0x0A, '9', '(', no, 0x80},   {"0", 0x0B, '0', ')', no, 0x81},
    {"minus", 0x0C, '-', '_', 0x1F, 0x82}, {"equals", 0x0D, '=', '+', no, 0x83},
    {"backspace", 0x0E, 0x08, 0x08, 0x7F, 0},
    {"tab", 0x0F, 0x09, 0x00, no, 0},
    {"q", 0x10, 'q', 'Q', 0x11, 0}, {"w", 0x11, 'w', 'W', 0x17, 0}, {"e", 0x12, 'e', 'E', 0x05, 0},
    {"r", 0x13, 'r', 'R', 0x12, 0}, {"t", 0x14, 't', 'T', 0x14, 0}, {"y", 0x15, 'y', 'Y', 0x19, 0},
    {"u", 0x16, 'u', 'U', 0x15, 0}, {"i", 0x17, 'i', 'I', 0x09, 0}, {"o", 0x18, 'o', 'O', 0x0F, 0},
    {"p", 0x19, 'p', 'P', 0x10, 0},
    {"left_bracket", 0x1A, '[', '{', 0x1B, 0}, {"right_bracket", 0x1B, ']', '}', 0x1D, 0},
    {"enter", 0x1C, 0x0D, 0x0D, 0x0A, 0},
    {"a", 0x1E, 'a', 'A', 0x01, 0}, {"s", 0x1F, 's', 'S', 0x13, 0}, {"d", 0x20, 'd', 'D', 0x04, 0},
    {"f", 0x21, 'f', 'F', 0x06, 0}, {"g", 0x22, 'g', 'G', 0x07, 0}, {"h", 0x23, 'h', 'H', 0x08, 0},
    {"j", 0x24, 'j', 'J', 0x0A, 0}, {"k", 0x25, 'k', 'K', 0x0B, 0}, {"l", 0x26, 'l', 'L', 0x0C, 0},
    {"semicolon", 0x27, ';', ':', no, 0}, {"apostrophe", 0x28, '\'', '"', no, 0},
    {"grave", 0x29, '`', '~', no, 0},
    {"backslash", 0x2B, '\\', '|', 0x1C, 0},
    {"z", 0x2C, 'z', 'Z', 0x1A, 0}, {"x", 0x2D, 'x', 'X', 0x18, 0}, {"c", 0x2E, 'c', 'C', 0x03, 0},
    {"v", 0x2F, 'v', 'V', 0x16, 0}, {"b", 0x30, 'b', 'B', 0x02, 0}, {"n", 0x31, 'n', 'N', 0x0E, 0},
    {"m", 0x32, 'm', 'M', 0x0D, 0},
    {"comma", 0x33, ',', '<', no, 0}, {"period", 0x34, '.', '>', no, 0}, {"slash", 0x35, '/', '?', no, 0},
    {"kp_star", 0x37, '*', '*', no, 0},
    {"space", 0x39, ' ', ' ', ' ', 0},
    {"f1", 0x3B, 0, 0, 0, 0x68}, {"f2", 0x3C, 0, 0, 0, 0x69}, {"f3", 0x3D, 0, 0, 0, 0x6A},
    {"f4", 0x3E, 0, 0, 0, 0x6B}, {"f5", 0x3F, 0, 0, 0, 0x6C}, {"f6", 0x40, 0, 0, 0, 0x6D},
    {"f7", 0x41, 0, 0, 0, 0x6E}, {"f8", 0x42, 0, 0, 0, 0x6F}, {"f9", 0x43, 0, 0, 0, 0x70},
    {"f10", 0x44, 0, 0, 0, 0x71},
    // F11 and F12 exist only for the enhanced functions 10h/11h; 00h/01h drop them.
    {"f11", 0x85, no, no, no, 0}, {"f12", 0x86, no, no, no, 0},
    {"kp_7", 0x47, '7', '7', no, 0, true}, {"kp_8", 0x48, '8', '8', no, 0, true},
    {"kp_9", 0x49, '9', '9', no, 0, true}, {"kp_minus", 0x4A, '-', '-', no, 0},
    {"kp_4", 0x4B, '4', '4', no, 0, true}, {"kp_5", 0x4C, '5', '5', no, 0, true},
    {"kp_6", 0x4D, '6', '6', no, 0, true}, {"kp_plus", 0x4E, '+', '+', no, 0},
    {"kp_1", 0x4F, '1', '1', no, 0, true}, {"kp_2", 0x50, '2', '2', no, 0, true},
    {"kp_3", 0x51, '3', '3', no, 0, true}, {"kp_0", 0x52, '0', '0', no, 0, true},
    {"kp_period", 0x53, '.', '.', no, 0, true},
    {"kp_enter", 0x1C, 0x0D, 0x0D, 0x0A, 0}, {"kp_slash", 0x35, '/', '/', no, 0},
    // The grey keys: functions 00h/01h report them with character 0.
    {"home", 0x47, 0, 0, 0, 0, false, true}, {"up", 0x48, 0, 0, 0, 0, false, true},
    {"page_up", 0x49, 0, 0, 0, 0, false, true}, {"left", 0x4B, 0, 0, 0, 0, false, true},
    {"right", 0x4D, 0, 0, 0, 0, false, true}, {"end", 0x4F, 0, 0, 0, 0, false, true},
    {"down", 0x50, 0, 0, 0, 0, false, true}, {"page_down", 0x51, 0, 0, 0, 0, false, true},
    {"insert", 0x52, 0, 0, 0, 0, false, true}, {"delete", 0x53, 0, 0, 0, 0, false, true},
};
// clang-format on

}  // namespace

const PcKey* find_pc_key(const std::string& name)
{
    for (const PcKey& k : keys)
        if (name == k.name) return &k;
    return nullptr;
}

std::optional<BiosKey> bios_key_for(const PcKey& key, Modifiers mods, bool num_lock)
{
    if (key.scan >= 0x85) return std::nullopt;
    if (key.grey) return BiosKey{key.scan, 0};
    if (mods.alt) {
        if (key.keypad) return std::nullopt;  // Alt + keypad digits builds a code; no key yet
        return BiosKey{key.alt_scan ? key.alt_scan : key.scan, 0};
    }
    // F1 to F10 report their own codes with Ctrl (0x5E on) and with Shift (0x54 on).
    const bool function_key = key.scan >= 0x3B && key.scan <= 0x44;
    if (function_key && (mods.ctrl || mods.shift))
        return BiosKey{static_cast<std::uint8_t>(key.scan + (mods.ctrl ? 0x23 : 0x19)), 0};
    if (mods.ctrl) {
        if (key.ctrl == no) return std::nullopt;
        return BiosKey{key.scan, key.ctrl};
    }
    if (key.keypad) {
        // Num Lock and Shift cancel each other: then the key is the cursor key it is marked.
        const bool digits = num_lock != mods.shift;
        return BiosKey{key.scan, digits ? key.normal : std::uint8_t{0}};
    }
    const std::uint8_t c = mods.shift ? key.shifted : key.normal;
    if (c == no) return std::nullopt;
    // Shift with a letter gives the capital; Caps Lock is not modelled.
    return BiosKey{key.scan, c};
}

namespace {

// The first key of the table that types c, and whether with Shift.
std::optional<std::pair<const PcKey*, bool>> search_key_for_character(char c)
{
    for (const PcKey& k : keys) {
        if (k.keypad || k.grey || std::strncmp(k.name, "kp_", 3) == 0) continue;
        if (k.normal == static_cast<std::uint8_t>(c) && c >= 0x20) return std::make_pair(&k, false);
        if (k.shifted == static_cast<std::uint8_t>(c) && c >= 0x20) return std::make_pair(&k, true);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<const PcKey*, bool>> key_for_character(char c)
{
    // Searched once for every byte: a typed text asks for each of its characters.
    static const auto typed = [] {
        std::array<std::optional<std::pair<const PcKey*, bool>>, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = search_key_for_character(static_cast<char>(b));
        return t;
    }();
    return typed[static_cast<std::uint8_t>(c)];
}

PcKey key_with_typed_character(const PcKey& key, std::uint32_t typed)
{
    PcKey k = key;
    const bool printable = typed >= 0x20 && typed < 0x7F;
    // Only keys that type a character in the US table take the layout's.
    if (!printable || k.keypad || k.grey || k.normal < 0x20 || k.normal >= 0x7F) return k;
    k.normal = k.shifted = static_cast<std::uint8_t>(typed);
    return k;
}
